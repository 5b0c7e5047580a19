// Entry point of the kernel tests. Run with "--child <command> ..." the program acts as the child
// process that the process tests start:
//   exit <n>      exits with status n
//   signal <n>    raises signal n
//   args          writes each argument after "args" on its own line to standard output
//   fds           writes the open descriptor numbers, one per line, to standard output
//   cat           copies standard input to standard output until end of data, then exits 0
//   ignore-term   ignores SIGTERM, writes "r" to standard output, then waits for ever
//   group         writes its process id and its process group id to standard output
//   spin          uses the processor until standard input has data or ends, then exits 0
//   spawn <cmd..> starts "--child <cmd..>" as its own child, writes that child's process id to
//                 standard output, then waits for ever
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/exe_path.h"
#include "kernel/process.h"

namespace {

int ChildMain(int argc, char** argv) {
  const std::string cmd = argc > 2 ? argv[2] : "";
  if (cmd == "exit" && argc > 3) {
    std::_Exit(std::atoi(argv[3]));
  }
  if (cmd == "signal" && argc > 3) {
    const int sig = std::atoi(argv[3]);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    std::_Exit(99);
  }
  if (cmd == "args") {
    for (int i = 3; i < argc; ++i) std::printf("%s\n", argv[i]);
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (cmd == "fds") {
    // Collect first: the directory stream's own descriptor is excluded by number.
    std::vector<int> fds;
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr) std::_Exit(98);
    const int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd != own) fds.push_back(fd);
    }
    ::closedir(d);
    for (int fd : fds) std::printf("%d\n", fd);
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (cmd == "cat") {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) {
      if (::write(1, buf, static_cast<size_t>(n)) != n) std::_Exit(97);
    }
    std::_Exit(0);
  }
  if (cmd == "ignore-term") {
    ::signal(SIGTERM, SIG_IGN);
    if (::write(1, "r", 1) != 1) std::_Exit(95);
    for (;;) ::pause();
  }
  if (cmd == "group") {
    std::printf("%d %d\n", static_cast<int>(::getpid()), static_cast<int>(::getpgid(0)));
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (cmd == "spin") {
    pollfd p{0, POLLIN, 0};
    volatile unsigned long n = 0;
    while (::poll(&p, 1, 0) == 0) {
      for (int i = 0; i < 100000; ++i) n = n + 1;
    }
    std::_Exit(0);
  }
  if (cmd == "spawn" && argc > 3) {
    std::vector<std::string> args{kernel::ExecutablePathNarrow(), "--child"};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    kernel::StdHandles none;
    auto child = kernel::Process::Spawn(args, none);
    if (!child) std::_Exit(94);
    std::printf("%d\n", static_cast<int>(child->Id()));
    std::fflush(stdout);
    for (;;) ::pause();
  }
  std::_Exit(96);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return ChildMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
