// Helpers shared by the Windows test programs: a temporary folder that removes itself, UTF-8
// file names made into wide paths, and running a program with its output captured.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/pipe.h"
#include "kernel/process.h"
#include "kernel/text_conv.h"

namespace wintest {

// A wide path from UTF-8 text.
inline std::filesystem::path Path(const std::string& utf8) {
  return std::filesystem::path(kernel::NarrowToWide(utf8));
}

// UTF-8 text of a path.
inline std::string Utf8(const std::filesystem::path& path) {
  return kernel::WideToNarrowLossy(path.wstring());
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    const auto base = std::filesystem::temp_directory_path();
    for (unsigned i = ::GetTickCount() ^ ::GetCurrentProcessId();; ++i) {
      m_path = base / (L"rm_win_" + std::to_wstring(i));
      if (std::filesystem::create_directory(m_path)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string utf8() const { return Utf8(m_path); }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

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
