// recmorph: the program's entry point, on every platform.
//
//   recmorph [FILE...]          the main dialog, with the given recordings listed
//   recmorph --batch [--stall-timeout SECONDS] [--report FILE] FILE...
//                               converts without a window (app/BatchCommand.h)
//   recmorph --version          the version record
//   recmorph --help             the options
//
// The crash-dump filter and the application object are set up during static initialisation,
// before main() runs (ui/RecMorphApp.h). What differs between the platforms is the kernel's
// (console output, the stop requests the help names) and the class layer's (the display).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/BatchCommand.h"
#include "classlayer/WinApp.h"
#include "kernel/console.h"
#include "kernel/stop_signals.h"
#include "res/Templates.h"
#include "res/VersionInfo.h"
#include "ui/RecMorphApp.h"

namespace {

// The help's lines are at most this long.
constexpr std::size_t kHelpWidth = 78;

// text as the help's lines, indented by indent spaces, broken between words.
std::string HelpParagraph(const std::string& text, std::size_t indent) {
  std::string out;
  std::size_t lineLength = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t word = end - start;
    if (lineLength > 0 && lineLength + 1 + word > kHelpWidth) {
      out += '\n';
      lineLength = 0;
    }
    if (lineLength == 0) {
      out.append(indent, ' ');
      lineLength = indent;
    } else {
      out += ' ';
      ++lineLength;
    }
    out.append(text, start, word);
    lineLength += word;
    start = end + 1;
  }
  return out + '\n';
}

void PrintHelp(std::FILE* out) {
  const std::string stopping =
      HelpParagraph(std::string("(exit status 0 when every file was converted; ") +
                        kernel::kStopRequestsHelp + ")",
                    19);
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
               "%s"
               "  --stall-timeout SECONDS\n"
               "                   end a converter that has done nothing for this long\n"
               "                   (default 300; 0 turns the check off)\n"
               "  --report FILE    after the batch, write its report (both files' sizes and\n"
               "                   SHA-256, route, the AVI's check, times, outcome) to FILE,\n"
               "                   as CSV or JSON by its extension (.csv, .json)\n"
               "  --version        print the version and the product name\n"
               "  --help           print this help\n"
               "  --               treat every later argument as a FILE\n",
               kProductName, stopping.c_str());
}

}  // namespace

namespace {

// What the program writes to the user without a window goes to the console it was started from
// (on Windows recmorph.exe is a window program with no console of its own).
void UseConsole() {
  kernel::UseCallersConsole();
  kernel::UseUtf8ConsoleOutput();
}

}  // namespace

int main(int argc, char** argv) {
  const bool windowless =
      argc >= 2 &&
      (std::strcmp(argv[1], "--batch") == 0 || std::strcmp(argv[1], "--version") == 0 ||
       std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (windowless) UseConsole();
  // On Windows the manifest makes UTF-8 the process's code page, so argv holds every file name
  // intact there too.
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

  // The rest are files for the window. "--" ends the options; an unknown "--" option is an error.
  // Single-dash options go on to the toolkit: Qt's -platform, -style, ... on Linux.
  std::vector<char*> args{argv[0]};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    if (!optionsEnded && std::strcmp(argv[i], "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && std::strncmp(argv[i], "--", 2) == 0) {
      UseConsole();
      std::fprintf(stderr, "recmorph: unknown option %s\n\n", argv[i]);
      PrintHelp(stderr);
      return 2;
    }
    args.push_back(argv[i]);
  }
  args.push_back(nullptr);

  // Without a display the toolkit would abort; say what to do instead.
  if (!HasDisplay()) {
    UseConsole();
    std::fputs(
        "recmorph: no display to open the dialog on; use --batch FILE... to convert without "
        "a window\n",
        stderr);
    return 1;
  }

  InitProgramResources();  // the icon, before the start-up gives it to every window
  return RunRecMorphApp(static_cast<int>(args.size()) - 1, args.data());
}
