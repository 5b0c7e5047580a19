#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "kernel/exe_path.h"
#include "tests/support/StandInPlatform.h"

namespace testsupport::standin {

namespace {

void ReportFds(const std::string& file) {
  std::vector<std::string> lines;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) std::_Exit(121);
  const int own = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
    char target[512] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    std::string t = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
    // A pipe reads "pipe:[inode]"; the inode differs from run to run.
    if (t.rfind("pipe:", 0) == 0) t = "pipe";
    lines.push_back(std::string(e->d_name) + " " + t);
  }
  ::closedir(d);
  std::ofstream f(file);
  for (const auto& l : lines) f << l << "\n";
}

}  // namespace

std::filesystem::path StartedAs(const char* argv0) {
  // A link keeps its own name and folder only in argv[0]; /proc/self/exe names its target.
  return argv0;
}

bool InstallStandInProgram(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::create_symlink(kernel::ExecutablePathNarrow(), folder / std::string(name), ec);
  return !ec;
}

void WriteOut(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::_Exit(120);
    done += static_cast<std::size_t>(n);
  }
}

long ProcessId() {
  return static_cast<long>(::getpid());
}

void WaitForEver() {
  for (;;) ::pause();
}

bool RunPlatformCommand(const std::string& command, const std::string& argument) {
  if (command == "fds") {
    ReportFds(argument);
  } else if (command == "kill") {
    const int sig = std::atoi(argument.c_str());
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  } else if (command == "fork") {
    // A child of the converter's own, without any tie to our end: it lives until it is killed.
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::ofstream(argument) << ::getpid() << "\n";
      for (;;) ::pause();
    }
    // Once the file is there the test may look for the child.
    while (::access(argument.c_str(), F_OK) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else if (command == "ignore-term") {
    ::signal(SIGTERM, SIG_IGN);
  } else if (command == "drain") {
    // The pipe's fill count is the same at either end.
    int queued = 1;
    while (::ioctl(1, FIONREAD, &queued) == 0 && queued > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace testsupport::standin
