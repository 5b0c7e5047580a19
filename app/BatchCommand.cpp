/*
 * Turns the arguments after --batch into a list of recordings, converts them through CBatchHost,
 * prints one name-and-status line per row and can write the batch report. Options are checked
 * before anything is read, and a bad one returns 2 at once. Regular files are added by absolute
 * path, folders are expanded, and unreadable paths are gathered so that they can be reported
 * twice: on standard error and as "skipped" report rows. The exit status puts a stop signal first,
 * then a failed report, then whether every row succeeded.
 */
#include "app/BatchCommand.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/BatchHost.h"
#include "conversion/BatchReport.h"
#include "filelist/ProcessLocale.h"
#include "filelist/RecordingPaths.h"
#include "kernel/console.h"
#include "kernel/escaped_text.h"
#include "kernel/file_kind.h"
#include "kernel/path.h"
#include "kernel/stop_signals.h"
#include "kernel/text_conv.h"

namespace {

// Text for standard output or error: control characters escaped (kernel/escaped_text.h).
std::string Narrow(const std::wstring& text) {
  // WideToNarrow gives an optional; when the text cannot be converted, "?" is shown in its place.
  auto narrow = kernel::WideToNarrow(text);
  return narrow ? kernel::EscapeControls(*narrow) : std::string("?");
}

std::string Shown(const std::string& text) {
  return kernel::EscapeControls(text);
}

// A whole number of seconds, 0 or more; false for anything else.
bool ParseSeconds(const std::string& text, std::int64_t& seconds) {
  // At most 12 digits keeps strtoll well inside the int64 range. Leading zeros pass ("007" is 7),
  // while a sign or a space fails ("-5", " 5").
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  seconds = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

const char* BatchUsage() {
  return "usage: recmorph --batch [--stall-timeout SECONDS] [--report FILE.csv|FILE.json] "
         "FILE...\n";
}

int RunBatchCommand(const std::vector<std::string>& args, const std::wstring& toolFolder) {
  ConversionTiming timing = ConversionTiming::Real();
  std::vector<std::string> files;
  std::string report;
  // After "--", every argument is a file, even "--report".
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a == "--stall-timeout") {
      if (i + 1 >= args.size() || !ParseSeconds(args[i + 1], timing.stallLimitSeconds)) {
        std::fputs(BatchUsage(), stderr);
        return 2;
      }
      ++i;
    } else if (!optionsEnded && a.rfind("--stall-timeout=", 0) == 0) {
      // 16 is the length of "--stall-timeout=", so "--stall-timeout=60" yields "60".
      if (!ParseSeconds(a.substr(16), timing.stallLimitSeconds)) {
        std::fputs(BatchUsage(), stderr);
        return 2;
      }
    } else if (!optionsEnded && (a == "--report" || a.rfind("--report=", 0) == 0)) {
      if (a == "--report") {
        if (i + 1 >= args.size()) {
          std::fputs(BatchUsage(), stderr);
          return 2;
        }
        report = args[++i];
      } else {
        // 9 is the length of "--report=".
        report = a.substr(9);
      }
      // The format is known before anything is converted, so a misspelt name costs no batch.
      if (CBatchReport::FormatOf(kernel::NarrowToWide(report)) == CBatchReport::Format::kUnknown) {
        std::fprintf(stderr, "recmorph: %s: the report's name must end in .csv or .json\n",
                     Shown(report).c_str());
        return 2;
      }
    } else if (a.empty()) {
      std::fputs(BatchUsage(), stderr);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fputs(BatchUsage(), stderr);
    return 2;
  }
  SetProcessLocale();
  kernel::UseUtf8ConsoleOutput();

  CBatchHost host(stdout, timing);
  host.SetToolFolder(toolFolder);
  bool anyRefused = false;
  // Paths that could not be read or walked: each is named on standard error and in the report.
  std::vector<UnreadablePath> unreadable;
  for (const std::string& file : files) {
    const kernel::FileKind kind = kernel::KindOfPath(file);
    if (kind == kernel::FileKind::kOther) {
      std::fprintf(stderr, "recmorph: %s: not a regular file, skipped\n", Shown(file).c_str());
      anyRefused = true;
      continue;
    }
    std::vector<std::wstring> fullPaths;
    if (kind == kernel::FileKind::kRegular) {
      fullPaths.push_back(kernel::AbsolutePath(file));
    } else {
      // A folder stands for the recordings in it and its subfolders, in path order; a path that
      // names nothing readable is named with the reason.
      const std::size_t before = unreadable.size();
      // Counting unreadable entries before the expansion lets the "no recordings" note appear only
      // for a folder that was walked cleanly and held nothing.
      fullPaths = ExpandRecordingPaths({kernel::NarrowToWide(file)}, false, nullptr, &unreadable);
      if (fullPaths.empty() && unreadable.size() == before) {
        std::fprintf(stderr, "recmorph: %s: no *.tqv recordings in this folder\n",
                     Shown(file).c_str());
      }
    }
    for (const std::wstring& fullPath : fullPaths) {
      // False here means the same full path was added before; that path keeps its one row.
      if (!host.AddRecordingPath(fullPath)) {
        std::fprintf(stderr, "recmorph: %s: skipped, a file of that name is listed already\n",
                     Shown(kernel::WideToNarrowLossy(fullPath)).c_str());
      }
    }
  }
  for (const UnreadablePath& path : unreadable) {
    std::fprintf(stderr, "recmorph: cannot read %s: %s\n", Narrow(path.path).c_str(),
                 Narrow(path.reason).c_str());
    anyRefused = true;
  }

  kernel::InstallStopSignals({SIGINT, SIGTERM, kernel::kSignalHangUp});
  // RunBatch polls this predicate while serving the engine, so a signal stops the batch between
  // served posts.
  const bool ran = host.RunBatch([] { return kernel::StopSignalReceived() != 0; });
  if (!ran) std::fputs("recmorph: 初始化信息管道信息失败.\n", stderr);

  // The flag is read again after the run, because a signal may arrive after the last poll. For
  // example, SIGINT (2) gives the exit status 130.
  const int stopSignal = kernel::StopSignalReceived();
  bool allConverted = ran && stopSignal == 0 && !anyRefused;
  for (int row = 0; row < host.RowCount(); ++row) {
    std::printf("%s\t%s\n", Narrow(host.RowName(row)).c_str(), Narrow(host.RowStatus(row)).c_str());
    // Any row not marked "√" (including rows left "×" by a stop) makes the status 1.
    if (host.RowStatus(row) != L"√") allConverted = false;
  }
  std::fflush(stdout);
  // The report comes last: whatever happens to it, the rows above are out already.
  bool reportWritten = true;
  // Without a run there are no records, so no report is written. Unreadable paths follow the
  // host's records, one "skipped" row each.
  if (!report.empty() && ran) {
    std::string error;
    std::vector<BatchReportRow> records = host.Records();
    for (const UnreadablePath& path : unreadable) {
      BatchReportRow record;
      record.recording = path.path;
      record.status = L"skipped";
      record.reason = path.reason;
      records.push_back(std::move(record));
    }
    reportWritten = CBatchReport::Save(kernel::NarrowToWide(report), records, &error);
    if (!reportWritten) std::fprintf(stderr, "recmorph: %s\n", Shown(error).c_str());
  }
  // The checks run in order of precedence: a signal's status first, then 3 for an unwritten
  // report, then 0 or 1.
  if (stopSignal != 0) return 128 + stopSignal;
  if (!reportWritten) return 3;
  return allConverted ? 0 : 1;
}
