// ConversionWorker: one batch. Walks the host's rows once from top to bottom, and for every row not
// yet marked "√" has the row's route (ConversionRoute.h) prepare it, runs its converter as the
// running converter (RunningConverter.h), waits for the conversion to be over and sets the row's
// final status. Which route a row takes, and everything in which routes differ, is the route's
// business; the loop below is the same for every route.
#include <optional>
#include <utility>

#include "conversion/ConversionContext.h"
#include "conversion/ConversionTrace.h"
#include "conversion/FormatLocalTimestamp.h"
#include "conversion/OutputGuard.h"
#include "conversion/OutputName.h"
#include "conversion/OutputPlace.h"
#include "kernel/exe_path.h"
#include "kernel/file_kind.h"
#include "kernel/ole_string.h"
#include "kernel/text_conv.h"

namespace {

const std::wstring kConverted = L"√";
const std::wstring kNotConverted = L"×";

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

unsigned ConversionWorker(CConversionContext* context) {
  CConversionContext& c = *context;
  IConversionHost& host = c.m_host;
  CRunningConverter& converter = c.m_converter;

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
  const ConverterTools tools = FindConverterTools(toolFolder);
  const RouteChooser chooseRoute = c.m_routeChooser ? c.m_routeChooser : RouteChooser(ChooseRoute);

  host.PostBatchStart();
  c.PostLog(L"转码服务启动...");

  // A converter that speaks the protocol reads from and writes to the pipe; any other gets the null
  // device for all three handles.
  const kernel::StdHandles protocolHandles{c.m_hPipeRead, c.m_hPipeWrite, c.m_hPipeWrite};
  const kernel::StdHandles silentHandles{};

  COutputClaims& claims = c.m_outputClaims;  // no AVI is written twice (ConversionContext.h)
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
    if (converter.StopRequested()) break;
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
    COutputGuard guard;  // taken below, released after the route has gone
    // The route of the row, once chosen; it settles its files before the row ends (Finish).
    std::unique_ptr<IConversionRoute> route;
    // A row that fails before any converter starts: its reason, its end line and "×".
    auto failBeforeLaunch = [&](const std::wstring& reason) {
      c.PostLog(L"转码任务[" + name + L"]失败(" + reason + L").");
      if (route) route->Finish(false);
      c.PostLog(L"转码任务[" + name + L"]结束.");
      PostRowFinal(c, row.index, kNotConverted);
      postRecord(record, kNotConverted, reason);
    };
    if (const auto other = claims.Claim(output, name)) {
      failBeforeLaunch(L"输出文件与[" + *other + L"]相同");
      continue;
    }
    // The output is this process's alone until the row ends; another live RecMorph writing it
    // keeps it, and none of its files is touched.
    if (!guard.Take(output)) {
      failBeforeLaunch(COutputGuard::kOutputBusy);
      continue;
    }
    for (const std::wstring& left : guard.RemovedTemporaries()) {
      c.PostLog(L"转码任务[" + name + L"]已删除遗留的临时文件[" + left + L"].");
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

    // An output that is the recording itself, or a path held by something other than a regular
    // file, is refused before the probe or any route touches a file.
    if (const std::wstring refused = CheckOutputPlace(recording, output); !refused.empty()) {
      failBeforeLaunch(refused);
      continue;
    }

    ChosenRoute chosen = chooseRoute(c, tools, RouteRow{name, recording, output});
    route = std::move(chosen.route);
    record.recordingSize = chosen.recording.size;
    record.recordingSha256 = chosen.recording.sha256;
    record.route = route->ReportName();
    // A check cut short by a stop is no failure of the row: the stop below ends it.
    if (const std::wstring refused = route->CheckBeforeLaunch();
        !refused.empty() && !converter.StopRequested()) {
      failBeforeLaunch(refused);
      continue;
    }
    const ConverterCommand command = route->Command();
    TraceLine("Run: %s\n", command.commandLine);
    if (!route->KeepEarlierOutput()) {
      failBeforeLaunch(L"无法移开原有的输出文件");
      continue;
    }

    const bool speaksProtocol = route->SpeaksProtocol();
    c.m_bErrorReported = false;
    {
      std::lock_guard<std::mutex> lock(c.m_csFacts);
      c.m_aviFacts = AviFacts{};
      c.m_strLastError.clear();
    }
    // Launched under the stop lock: a stop request either prevents the launch or finds the child
    // and asks it to end.
    const CRunningConverter::LaunchResult launch =
        converter.Launch(command.argv, speaksProtocol ? protocolHandles : silentHandles);
    if (launch == CRunningConverter::LaunchResult::kStopped) {
      route->Finish(false);
      PostRowFinal(c, row.index, kNotConverted);
      postRecord(record, kNotConverted, L"已停止");
      break;
    }

    bool succeeded = false;
    std::wstring reason;
    if (launch == CRunningConverter::LaunchResult::kStarted) {
      c.PostLog(L"转码任务[" + name + L"]开始...");
      converter.Publish([&] {
        c.m_strRowName = name;
        c.m_strOutput = kernel::WideToNarrow(output).value_or(std::string());
        ++c.m_nConversion;
      });
      const int exitCode = converter.WaitForConversion(*c.m_hDoneEvent);
      // Every line the converter wrote is in the pipe by now; let the reader handle them all, so
      // that an error report counts for this row and not for the next.
      if (speaksProtocol) c.WaitForReaderToCatchUp();
      const bool errorReported = speaksProtocol && c.m_bErrorReported.load();
      const bool endedByUs = converter.Release();
      if (exitCode != 0) {
        c.PostLog(L"转码任务[" + name + L"]失败(退出码" + std::to_wstring(exitCode) + L").");
      } else if (errorReported) {
        c.PostLog(L"转码任务[" + name + L"]失败.");
      }
      succeeded = exitCode == 0 && !errorReported && !endedByUs;
      // The converter's own words when it gave any, else its exit code.
      if (endedByUs) {
        reason = L"已停止";
      } else if (!succeeded) {
        if (speaksProtocol) {
          std::lock_guard<std::mutex> lock(c.m_csFacts);
          reason = Trimmed(c.m_strLastError);
        }
        if (reason.empty()) reason = L"退出码" + std::to_wstring(exitCode);
      }
      if (succeeded) {
        // The output counts only once its route has found it sound.
        AviFacts said;
        if (speaksProtocol) {
          std::lock_guard<std::mutex> lock(c.m_csFacts);
          said = c.m_aviFacts;
        }
        const OutputCheck check = route->CheckOutput(converter, said);
        if (check.sound) {
          TakeFacts(record, check.facts);
        } else {
          succeeded = false;
          reason = !check.reason.empty() ? check.reason
                                         : L"校验:" + kernel::NarrowToWide(check.facts.failure);
          c.PostLog(L"转码任务[" + name + L"]失败(" + reason + L").");
        }
      }
    } else {
      c.PostLog(L"转码任务[" + name + L"]启动失败.");
      reason = L"启动失败";
    }
    route->Finish(succeeded);
    c.PostLog(L"转码任务[" + name + L"]结束.");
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
