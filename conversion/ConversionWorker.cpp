// ConversionWorker: one batch. Walks the host's rows once from top to bottom, probes every row not
// yet marked "√", runs its converter, waits for the conversion to be over and sets the row's final
// status.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "conversion/ConversionContext.h"
#include "conversion/ConverterCommand.h"
#include "conversion/FormatLocalTimestamp.h"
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

std::wstring Now() {
  std::wstring text;
  FormatLocalTimestamp(text);
  return text;
}

// Takes the read-back's facts into a row's record.
void TakeFacts(BatchReportRow& record, const AviFacts& facts) {
  if (facts.size >= 0) record.aviSize = facts.size;
  record.aviSha256 = facts.sha256;
  record.codec = facts.codec;
  record.frames = facts.frames;
  record.durationSeconds = facts.seconds;
}

// The message of an error report, without its line end.
std::wstring Trimmed(std::wstring text) {
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return text;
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

// Runs `ClipRemuxer --verify OUTPUT --frames N` on what ffmpeg wrote and reads its one line. The
// child is published as the running converter, so that a stop ends it as it would end ffmpeg.
AviFacts VerifyAvi(CConversionContext& c, const std::wstring& clipRemuxer,
                   const std::wstring& output, std::int64_t frames) {
  AviFacts failed;
  const auto argv =
      NarrowArgs({clipRemuxer, L"--verify", output, L"--frames", std::to_wstring(frames)});
  const std::unique_ptr<kernel::Pipe> pipe = kernel::Pipe::Create();
  if (!argv || !pipe) {
    failed.failure = "无法运行ClipRemuxer";
    return failed;
  }
  std::unique_ptr<kernel::Process> child;
  {
    std::lock_guard<std::mutex> lock(c.m_csRunning);
    if (c.m_bStopBatch.load()) {
      failed.failure = "已停止";
      return failed;
    }
    c.m_bEndConverter = false;
    child = kernel::Process::Spawn(*argv, kernel::StdHandles{-1, pipe->WriteFd(), -1});
    c.m_pRunningProcess = child.get();
  }
  if (!child) {
    failed.failure = "无法运行ClipRemuxer";
    return failed;
  }
  // Read while waiting, so that the child never blocks on a full pipe.
  std::string said;
  auto drain = [&] {
    std::size_t available = 0;
    char buffer[4096];
    while (pipe->Peek(available) && available > 0) {
      std::size_t got = 0;
      if (!pipe->Read(buffer, std::min(available, sizeof buffer), got)) break;
      said.append(buffer, got);
    }
  };
  constexpr auto kSlice = std::chrono::milliseconds(50);
  bool ended = false;
  while (child->WaitForExitFor(kSlice) == kernel::kStillActive) {
    drain();
    if (c.m_bEndConverter.load()) {
      child->End(c.m_timing.endGrace);
      ended = true;
      break;
    }
  }
  drain();
  const int exitCode = child->GetExitCode();
  {
    std::lock_guard<std::mutex> lock(c.m_csRunning);
    c.m_pRunningProcess = nullptr;
    ended = ended || c.m_bEndConverter.load();
  }
  if (ended) {
    failed.failure = "已停止";
    return failed;
  }
  AviFacts facts = ParseVerifyOutput(said);
  // The line and the exit status must agree: a sound file is exit 0 and "OK".
  if (facts.verified != (exitCode == 0) && facts.failure.empty()) {
    facts = AviFacts{};
    facts.failure = "无法读取校验结果";
  }
  return facts;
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
  // The batch report's record of every row, posted as each row ends; rows the loop never reaches
  // (after a stop) are posted after it.
  std::size_t recorded = 0;
  auto postRecord = [&](BatchReportRow& record, const std::wstring& status,
                        const std::wstring& reason) {
    record.status = status;
    record.reason = reason;
    if (!record.skipped) record.end = Now();
    host.PostRowRecord(std::move(record));
    ++recorded;
  };
  for (const ConversionRow& row : c.m_rows) {
    if (c.m_bStopBatch) break;
    const std::wstring& name = row.name;
    const std::wstring recording = row.folder + name;
    const std::wstring output = OutputPathFor(row.folder, name);
    BatchReportRow record;
    record.recording = recording;
    record.avi = output;
    if (row.status == kConverted) {
      record.skipped = true;
      postRecord(record, kConverted, L"");
      continue;
    }
    record.start = Now();
    host.PostRowStart(row.index);
    // A row that fails before any converter starts: its reason, its end line and "×".
    auto failBeforeLaunch = [&](const std::wstring& reason) {
      c.PostLog(L"转码任务[" + name + L"]失败(" + reason + L").");
      c.PostLog(L"转码任务[" + name + L"]结束.");
      PostRowFinal(c, row.index, kNotConverted);
      postRecord(record, kNotConverted, reason);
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
      postRecord(record, kNotConverted, L"不是普通文件");
      continue;
    }

    bool sideFileWritten = false;
    RecordingFacts recordingFacts;
    const bool h265 =
        CProbeTarget::IsTqvH265(context, recording, &sideFileWritten, &recordingFacts);
    record.recordingSize = recordingFacts.size;
    record.recordingSha256 = recordingFacts.sha256;
    record.route = h265 ? L"ffmpeg" : L"ClipRemuxer";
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
    {
      std::lock_guard<std::mutex> lock(c.m_csFacts);
      c.m_aviFacts = AviFacts{};
      c.m_strLastError.clear();
    }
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
      postRecord(record, kNotConverted, L"已停止");
      break;
    }

    bool succeeded = false;
    std::wstring reason;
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
      // The converter's own words when it gave any, else its exit code.
      if (endedByUs) {
        reason = L"已停止";
      } else if (!succeeded) {
        if (!h265) {
          std::lock_guard<std::mutex> lock(c.m_csFacts);
          reason = Trimmed(c.m_strLastError);
        }
        if (reason.empty()) reason = L"退出码" + std::to_wstring(exitCode);
      }
      if (!h265) {
        // ClipRemuxer read its AVI back before the rename and said what it found.
        std::lock_guard<std::mutex> lock(c.m_csFacts);
        if (succeeded) TakeFacts(record, c.m_aviFacts);
      } else if (succeeded) {
        // ffmpeg's AVI is read back by ClipRemuxer: every picture the probe counted must be in
        // its index. A file that fails is no conversion; the earlier AVI comes back.
        const AviFacts facts = VerifyAvi(c, clipRemuxer, output, recordingFacts.pictures);
        if (facts.verified) {
          TakeFacts(record, facts);
        } else {
          succeeded = false;
          reason = L"校验:" + kernel::NarrowToWide(facts.failure);
          c.PostLog(L"转码任务[" + name + L"]失败(" + reason + L").");
        }
      }
    } else {
      c.PostLog(L"转码任务[" + name + L"]启动失败.");
      reason = L"启动失败";
    }
    if (h265) backup.Finish(succeeded);
    c.PostLog(L"转码任务[" + name + L"]结束.");
    if (h265) kernel::DeleteFileWide(sideFile);
    PostRowFinal(c, row.index, succeeded ? kConverted : kNotConverted);
    postRecord(record, succeeded ? kConverted : kNotConverted, reason);
  }
  // Rows a stop left untouched keep their status; the report still lists them.
  for (std::size_t i = recorded; i < c.m_rows.size(); ++i) {
    const ConversionRow& row = c.m_rows[i];
    BatchReportRow record;
    record.recording = row.folder + row.name;
    record.avi = OutputPathFor(row.folder, row.name);
    record.skipped = row.status == kConverted;
    record.status = row.status;
    if (!record.skipped) record.reason = L"批处理已停止";
    host.PostRowRecord(std::move(record));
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
