// Entry point of the Windows kernel tests. Run with "--child <command> ..." the program acts as
// the child process that the process tests start:
//   exit <n>      exits with status n
//   args          writes each argument after "args" on its own line to standard output
//   write         writes a line to standard output and error; exits 1 when a write fails
//   echo2         copies standard input to standard output until end of data or two lines
//   sleep <ms>    sleeps, then exits 0
//   hang          sleeps for ever
//   spin          uses the processor for ever
//   holder        starts "hang" through kernel::Process, prints its id, then sleeps for ever
//   hold-lock <p> takes the output lock of p, prints "r" (or "h" when another holder has it) on a
//                 line, then sleeps for ever
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/exe_path.h"
#include "kernel/output_lock.h"
#include "kernel/process.h"

namespace {

int ChildMain(int argc, char** argv) {
  const std::string cmd = argc > 2 ? argv[2] : "";
  if (cmd == "exit" && argc > 3) std::exit(std::atoi(argv[3]));
  if (cmd == "args") {
    for (int i = 3; i < argc; ++i) std::printf("%s\n", argv[i]);
    std::fflush(stdout);
    std::exit(0);
  }
  if (cmd == "write") {
    const bool ok = std::fputs("out\n", stdout) >= 0 && std::fflush(stdout) == 0 &&
                    std::fputs("err\n", stderr) >= 0 && std::fflush(stderr) == 0;
    std::exit(ok ? 0 : 1);
  }
  if (cmd == "echo2") {
    char line[256];
    for (int i = 0; i < 2 && std::fgets(line, sizeof line, stdin) != nullptr; ++i) {
      std::fputs(line, stdout);
    }
    std::fflush(stdout);
    std::exit(0);
  }
  if (cmd == "sleep" && argc > 3) {
    ::Sleep(static_cast<DWORD>(std::atoi(argv[3])));
    std::exit(0);
  }
  if (cmd == "hang") {
    for (;;) ::Sleep(1000);
  }
  if (cmd == "spin") {
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
  }
  if (cmd == "holder") {
    auto child = kernel::Process::Spawn({kernel::ExecutablePathNarrow(), "--child", "hang"}, {});
    if (!child) std::exit(95);
    std::printf("%lu\n", static_cast<unsigned long>(child->Id()));
    std::fflush(stdout);
    for (;;) ::Sleep(1000);
  }
  if (cmd == "hold-lock" && argc > 3) {
    kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kFailed;
    auto lock = kernel::OutputLock::Take(argv[3], &outcome);
    std::printf("%s\n", outcome == kernel::OutputLock::Outcome::kTaken ? "r" : "h");
    std::fflush(stdout);
    for (;;) ::Sleep(1000);
  }
  std::exit(96);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return ChildMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
