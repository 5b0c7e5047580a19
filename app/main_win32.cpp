// recmorph.exe: the program's entry point on Windows, where this build has the batch command and
// no window yet.
//
//   recmorph --batch [--stall-timeout SECONDS] FILE...
//                               converts without a window (app/BatchCommand.h)
//   recmorph --version          the version record
//   recmorph --help             the options
//
// Anything else is refused with a hint to --batch. The crash-dump filter is installed during
// static initialisation, before main() runs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/BatchCommand.h"
#include "kernel/console.h"
#include "res/VersionInfo.h"
#include "ui/CrashDumpFilter_win32.h"

namespace {

[[maybe_unused]] const bool g_bCrashFilterInstalled = (InstallCrashDumpFilter(), true);

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: recmorph --batch [--stall-timeout SECONDS] [--report FILE] FILE...\n"
               "       recmorph --version | --help\n"
               "\n"
               "%s turns TQV recordings (*.tqv) into AVI files.\n"
               "\n"
               "  --batch FILE...  convert the recordings without a window; the log goes to\n"
               "                   standard output, then one line per file with its status;\n"
               "                   a folder stands for the *.tqv files in it and below\n"
               "                   (exit status 0 when every file was converted; Ctrl-C or\n"
               "                   Ctrl-Break stop it with 130)\n"
               "  --stall-timeout SECONDS\n"
               "                   end a converter that has done nothing for this long\n"
               "                   (default 300; 0 turns the check off)\n"
               "  --report FILE    after the batch, write its report (both files' sizes and\n"
               "                   SHA-256, route, the AVI's check, times, outcome) to FILE,\n"
               "                   as CSV or JSON by its extension (.csv, .json)\n"
               "  --version        print the version and the product name\n"
               "  --help           print this help\n"
               "  --               treat every later argument as a FILE\n",
               kProductName);
}

}  // namespace

int main(int argc, char** argv) {
  kernel::UseUtf8ConsoleOutput();
  // The manifest makes UTF-8 the process's code page, so argv holds every file name intact.
  if (argc >= 2 && std::strcmp(argv[1], "--batch") == 0) {
    return RunBatchCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", kProductName, kFileVersion);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp(stdout);
    return 0;
  }
  std::fputs(
      "recmorph: this build has no window; use --batch FILE... to convert without a window\n",
      stderr);
  return 2;
}
