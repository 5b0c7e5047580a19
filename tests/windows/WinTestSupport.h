// Helpers shared by the Windows test programs: running a program with its output captured and
// splitting text into lines. The temporary folder and UTF-8 paths are tests/support's
// (tests/support/TempFolder.h, included here for every Windows test).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kernel/pipe.h"
#include "kernel/process.h"
#include "kernel/text_conv.h"
#include "tests/support/TempFolder.h"

namespace wintest {

struct RunResult {
  bool started = false;
  int exitCode = -1;
  std::string output;  // standard output and standard error, as the bytes came
};

// Runs argv (argv[0] a full path) with standard output and error on a pipe, reads everything it
// writes until it has ended, and answers its exit code. A program that runs longer than the limit
// is ended and answers exit code -2.
inline RunResult Run(const std::vector<std::string>& argv,
                     std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  RunResult r;
  auto pipe = kernel::Pipe::Create();
  if (!pipe) return r;
  auto child = kernel::Process::Spawn(argv, {-1, pipe->WriteFd(), pipe->WriteFd()});
  if (!child) return r;
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  for (;;) {
    std::size_t available = 0;
    while (pipe->Peek(available) && available > 0) {
      std::size_t got = 0;
      if (!pipe->Read(buf, sizeof buf, got)) break;
      r.output.append(buf, got);
    }
    if (child->GetExitCode() != kernel::kStillActive) {
      // Whatever the child wrote before it ended is in the pipe by now.
      while (pipe->Peek(available) && available > 0) {
        std::size_t got = 0;
        if (!pipe->Read(buf, sizeof buf, got)) break;
        r.output.append(buf, got);
      }
      r.exitCode = child->GetExitCode();
      return r;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      child->Terminate();
      child->WaitForExit();
      r.exitCode = -2;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The lines of text, split at "\n" with a "\r" before it removed.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = lf + 1;
  }
  return lines;
}

}  // namespace wintest
