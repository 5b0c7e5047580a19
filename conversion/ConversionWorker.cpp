// ConversionWorker: one batch. Walks the host's rows once from top to bottom, probes every row not
// yet marked "√", runs its converter, waits for the conversion to be over and sets the row's final
// status.
#include <chrono>
#include <cstdio>
#include <optional>

#include "conversion/ConversionContext.h"
#include "conversion/ConverterCommand.h"
#include "conversion/OutputBackup.h"
#include "conversion/OutputName.h"
#include "kernel/exe_path.h"
#include "kernel/file_delete.h"
#include "kernel/file_kind.h"
#include "kernel/ole_string.h"
#include "kernel/text_conv.h"

namespace {

const std::wstring kConverted = L"√";
const std::wstring kNotConverted = L"×";

// A trace line on standard output; format holds one %s for the UTF-8 form of text.
void Trace(const char* format, const std::wstring& text) {
  const auto narrow = kernel::WideToNarrow(text);
  std::printf(format, narrow ? narrow->c_str() : "(null)");
  std::fflush(stdout);
}

std::optional<std::vector<std::string>> NarrowArgs(const std::vector<std::wstring>& argv) {
  std::vector<std::string> out;
  out.reserve(argv.size());
  for (const auto& a : argv) {
    auto narrow = kernel::WideToNarrow(a);
    if (!narrow) return std::nullopt;
    out.push_back(std::move(*narrow));
  }
  return out;
}

void PostRowFinal(CConversionContext& c, int row, const std::wstring& status) {
  BSTR text = SysAllocString(status);
  if (text != nullptr) c.Host().PostRowFinal(row, text);
}

}  // namespace

// Waits for the conversion as the done-event protocol says: until the child has ended and the
// event is signalled, both. While it waits, a request to end the converter (a stop, or a stall)
// is carried out here: the polite request has gone out already, so the child is given what is
// left of the grace and then ended by force.
void WaitForConversion(CConversionContext& c, kernel::Process& child) {
  constexpr auto kSlice = std::chrono::milliseconds(50);
  for (;;) {
    if (child.WaitForExitFor(kSlice) != kernel::kStillActive) break;
    if (c.m_bEndConverter.load()) {
      child.End(c.m_timing.endGrace);
      break;
    }
  }
  c.m_hDoneEvent->Wait();
}

unsigned ConversionWorker(CConversionContext* context) {
  CConversionContext& c = *context;
  IConversionHost& host = c.m_host;

  // Without the pipe and the event no conversion could be waited for: nothing is started.
  if (!c.m_hDoneEvent || !c.m_pipe) {
    c.PostLog(L"初始化信息管道信息失败.");
    c.m_bBatchRunning = false;
    return 1;
  }

  // Batch start: the reader first, then the watchdog.
  c.m_bStopMonitors = 0;
  c.m_bReaderEnded = false;
  c.m_hReaderThread = kernel::Thread::Start("reader", [context] { OutputReaderThread(context); });
  if (!c.m_hReaderThread) c.m_bReaderEnded = true;
  c.m_hWatchdogThread = kernel::Thread::Start("watchdog", [context] { WatchdogThread(context); });

  const std::wstring toolFolder =
      c.m_strToolFolder.empty() ? ToolFolderOf(kernel::ExecutablePath()) : c.m_strToolFolder;
  const std::wstring clipRemuxer = ClipRemuxerPathIn(toolFolder);
  Trace("ClipRemuxer: %s\n", clipRemuxer);
  const std::wstring ffmpeg = FindFfmpeg(toolFolder);
  Trace("FFMpeg: %s\n", ffmpeg);

  host.PostBatchStart();
  c.PostLog(L"转码服务启动...");

  // The two start-up records: ClipRemuxer reads from and writes to the pipe; ffmpeg gets
  // /dev/null for all three.
  const kernel::StdHandles clipRemuxerHandles{c.m_hPipeRead, c.m_hPipeWrite, c.m_hPipeWrite};
  const kernel::StdHandles ffmpegHandles{};

  COutputClaims claims;  // no AVI is written twice in one batch
  for (const ConversionRow& row : c.m_rows) {
    if (c.m_bStopBatch) break;
    if (row.status == kConverted) continue;
    const std::wstring& name = row.name;
    const std::wstring recording = row.folder + name;
    const std::wstring output = OutputPathFor(row.folder, name);
    host.PostRowStart(row.index);
    // A row that fails before any converter starts: its reason, its end line and "×".
    auto failBeforeLaunch = [&](const std::wstring& reason) {
      c.PostLog(L"转码任务[" + name + L"]失败(" + reason + L").");
      c.PostLog(L"转码任务[" + name + L"]结束.");
      PostRowFinal(c, row.index, kNotConverted);
    };
    if (const auto other = claims.Claim(output, name)) {
      failBeforeLaunch(L"输出文件与[" + *other + L"]相同");
      continue;
    }

    // A path that is no longer a regular file (a FIFO, a device, a folder put in its place after it
    // was listed) is neither probed nor handed to a converter: either could wait on it for ever.
    const auto narrowRecording = kernel::WideToNarrow(recording);
    const kernel::FileKind kind =
        narrowRecording ? kernel::KindOfPath(*narrowRecording) : kernel::FileKind::kMissing;
    if (kind == kernel::FileKind::kOther || kind == kernel::FileKind::kFolder) {
      c.PostLog(L"转码任务[" + name + L"]不是普通文件,已跳过.");
      PostRowFinal(c, row.index, kNotConverted);
      continue;
    }

    bool sideFileWritten = false;
    const bool h265 = CProbeTarget::IsTqvH265(context, recording, &sideFileWritten);
    std::wstring sideFile;
    ConverterCommand command;
    if (h265) {
      Trace("%s H265 tqv.\n", recording);
      sideFile = recording + L".h265";
      // ffmpeg is never handed a side file that is missing or falls short. A probe cut short by a
      // stop is no failure of the row: the stop below ends it.
      if (!sideFileWritten && !c.m_bStopBatch) {
        failBeforeLaunch(L"无法写入视频流文件" + name + L".h265");
        continue;
      }
      command = BuildFfmpegCommand(ffmpeg, sideFile, output);
    } else {
      command = BuildClipRemuxerCommand(clipRemuxer, recording, output);
    }
    Trace("Run: %s\n", command.commandLine);

    // ffmpeg writes straight to the output: an earlier AVI is kept aside until the run succeeds.
    // An AVI left aside by a run that died is put back first, on either route.
    COutputBackup backup;
    if (!h265) COutputBackup::RestoreLeftover(output);
    if (h265 && !backup.MoveAside(output)) {
      kernel::DeleteFileWide(sideFile);
      failBeforeLaunch(L"无法移开原有的输出文件");
      continue;
    }

    // Launch under m_csRunning, so that a stop request either prevents the launch or finds the
    // child and asks it to end.
    c.m_bErrorReported = false;
    std::unique_ptr<kernel::Process> child;
    bool stopped = false;
    {
      std::lock_guard<std::mutex> lock(c.m_csRunning);
      stopped = c.m_bStopBatch.load();
      c.m_bEndConverter = false;
      const auto argv = NarrowArgs(command.argv);
      if (!stopped && argv) {
        child = kernel::Process::Spawn(*argv, h265 ? ffmpegHandles : clipRemuxerHandles);
        c.m_pRunningProcess = child.get();
      }
    }
    if (stopped) {
      if (h265) kernel::DeleteFileWide(sideFile);
      PostRowFinal(c, row.index, kNotConverted);
      break;
    }

    bool succeeded = false;
    if (child) {
      c.PostLog(L"转码任务[" + name + L"]开始...");
      {
        std::lock_guard<std::mutex> lock(g_csConvertProcess);
        g_hConvertProcess = child.get();
        c.m_strRowName = name;
        c.m_strOutput = kernel::WideToNarrow(output).value_or(std::string());
        ++c.m_nConversion;
        g_bConverting = 1;
      }
      WaitForConversion(c, *child);
      c.m_hDoneEvent->Reset();
      {
        // From here on no monitor thread touches the child: each tests the flag under this mutex.
        std::lock_guard<std::mutex> lock(g_csConvertProcess);
        g_bConverting = 0;
      }
      const int exitCode = child->GetExitCode();
      // Every line the converter wrote is in the pipe by now; let the reader handle them all, so
      // that an error report counts for this row and not for the next.
      if (!h265) c.WaitForReaderToCatchUp();
      const bool errorReported = !h265 && c.m_bErrorReported.load();
      bool endedByUs = false;
      {
        std::lock_guard<std::mutex> lock(c.m_csRunning);
        c.m_pRunningProcess = nullptr;
        endedByUs = c.m_bEndConverter.load();
      }
      child.reset();
      if (exitCode != 0) {
        c.PostLog(L"转码任务[" + name + L"]失败(退出码" + std::to_wstring(exitCode) + L").");
      } else if (errorReported) {
        c.PostLog(L"转码任务[" + name + L"]失败.");
      }
      succeeded = exitCode == 0 && !errorReported && !endedByUs;
      // What an ffmpeg that we ended had written is no AVI; ClipRemuxer removes its own.
      if (h265 && endedByUs && exitCode != 0) kernel::DeleteFileWide(output);
    } else {
      c.PostLog(L"转码任务[" + name + L"]启动失败.");
    }
    if (h265) backup.Finish(succeeded);
    c.PostLog(L"转码任务[" + name + L"]结束.");
    if (h265) kernel::DeleteFileWide(sideFile);
    PostRowFinal(c, row.index, succeeded ? kConverted : kNotConverted);
  }

  // Batch end.
  c.PostLog(L"转码服务结束...");
  host.PostBatchEnd();
  c.StopMonitorsAtBatchEnd();
  c.StopMonitorThread(c.m_hReaderThread);
  c.StopMonitorThread(c.m_hWatchdogThread);
  c.m_bBatchRunning = false;
  return 1;
}
