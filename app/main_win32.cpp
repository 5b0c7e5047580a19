// recmorph.exe: the program's entry point on Windows.
//
//   recmorph [FILE...]          the main dialog, with the given recordings listed
//   recmorph --batch [--stall-timeout SECONDS] FILE...
//                               converts without a window (app/BatchCommand.h)
//   recmorph --version          the version record
//   recmorph --help             the options
//
// The crash-dump filter and the application object are set up during static initialisation,
// before main() runs (ui/RecMorphApp.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/BatchCommand.h"
#include "kernel/console.h"
#include "res/Templates.h"
#include "res/VersionInfo.h"
#include "ui/CrashDumpFilter_win32.h"
#include "ui/RecMorphApp.h"

namespace {

[[maybe_unused]] const bool g_bCrashFilterInstalled = (InstallCrashDumpFilter(), true);

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: recmorph [FILE...]\n"
               "       recmorph --batch [--stall-timeout SECONDS] [--report FILE] FILE...\n"
               "       recmorph --version | --help\n"
               "\n"
               "%s turns TQV recordings (*.tqv) into AVI files.\n"
               "\n"
               "  FILE...          open the window with these recordings listed; a folder\n"
               "                   stands for the *.tqv files in it and its subfolders\n"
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

  // The rest are files for the window. "--" ends the options; an unknown option is an error.
  std::vector<char*> args{argv[0]};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    if (!optionsEnded && std::strcmp(argv[i], "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && std::strncmp(argv[i], "--", 2) == 0) {
      std::fprintf(stderr, "recmorph: unknown option %s\n\n", argv[i]);
      PrintHelp(stderr);
      return 2;
    }
    args.push_back(argv[i]);
  }
  args.push_back(nullptr);

  InitProgramResources();
  return RunRecMorphApp(static_cast<int>(args.size()) - 1, args.data());
}
