/*
 * Plays ClipRemuxer or ffmpeg for the conversion tests when the test program is started under one
 * of those names. StandInMain first handles `ClipRemuxer --verify`, which answers a line and exits
 * without being logged. Otherwise it appends the call to the calls file and runs the input's `.do`
 * script line by line until the script ends or a command exits. Both paths use one folder:
 * `$RECMORPH_STANDIN_DIR`, or `.` when that is unset. The helpers above it retry partial writes,
 * expand escapes and list the open descriptors.
 */
#include "StandIn.h"

#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/OutputFlood.h"

namespace {

// Returns the text after the last slash: "a/b/c" gives "c", a path with no slash is returned
// whole, and "a/" gives "".
std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loops because write may take fewer bytes than asked, as on a full pipe; any error or zero-byte
// write ends the process at once with status 120.
void WriteAll(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(1, s.data() + done, s.size() - done);
    if (n <= 0) std::_Exit(120);
    done += static_cast<std::size_t>(n);
  }
}

// "\r", "\n" and "\t" become control characters, and any other escaped character stands for
// itself, so "\\\\" gives one backslash; a lone backslash at the end is kept.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Lines are gathered before the output file is opened, and the directory is closed first, so
// neither descriptor appears in the list.
void ReportFds(const std::string& file) {
  std::vector<std::string> lines;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) std::_Exit(121);
  const int own = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    // Skips "." and "..", and the descriptor opendir itself holds.
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
    char target[512] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    // readlink adds no terminating NUL, so its length is used; on failure the target reads "?".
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

bool IsStandIn(const char* argv0) {
  const std::string name = BaseName(argv0);
  return name == "ClipRemuxer" || name == "ffmpeg";
}

void StandInMain(int argc, char** argv) {
  const char* dirEnv = std::getenv("RECMORPH_STANDIN_DIR");
  const std::string dir = dirEnv != nullptr ? dirEnv : ".";
  // ClipRemuxer --verify <avi> --frames <n>: the check after ffmpeg. Not a conversion, so not
  // logged as a call; <avi name>.verify, when there, is the line to answer.
  if (argc >= 3 && std::string(argv[1]) == "--verify") {
    std::string answer;
    // Only the first line counts; a missing file leaves the answer empty, which selects the
    // default line below.
    std::getline(std::ifstream(dir + "/" + BaseName(argv[2]) + ".verify"), answer);
    if (answer == "hang") {
      // A read-back that never ends; its process id goes to verify.pid (renamed into place).
      std::ofstream(dir + "/verify.pid.part") << ::getpid() << "\n";
      // The rename makes verify.pid appear complete, so a reader never sees a half-written pid.
      std::rename((dir + "/verify.pid.part").c_str(), (dir + "/verify.pid").c_str());
      for (;;) ::pause();
    }
    if (answer.empty()) {
      // The frame count is argv[4], the value after --frames, or "0" when it is absent; the hash
      // is 64 zeros.
      answer = "OK STUB 0x0, " + std::string(argc >= 5 ? argv[4] : "0") +
               " frames, 0.000 s, 0 bytes, sha256 " + std::string(64, '0');
    }
    WriteAll(answer + "\n");
    // Exits 0 only when the answer starts with "OK ".
    std::_Exit(answer.rfind("OK ", 0) == 0 ? 0 : 1);
  }
  {
    // Scoped so that the stream is flushed and closed before the script runs; _Exit would not
    // flush it.
    std::ofstream calls(dir + "/calls", std::ios::app);
    for (int i = 0; i < argc; ++i) calls << (i ? "\t" : "") << argv[i];
    calls << "\n";
  }
  // ClipRemuxer <recording> <output>; ffmpeg -i <side file> <output> -y
  const bool ffmpeg = BaseName(argv[0]) == "ffmpeg";
  // ffmpeg's input follows "-i" at argv[2] and ClipRemuxer's is argv[1]; for "write" the output is
  // the argument after the input.
  const int inputIndex = ffmpeg ? 2 : 1;
  const std::string input = argc > inputIndex ? argv[inputIndex] : "";
  // Read the whole script first, so that no descriptor of it is open while it runs.
  std::vector<std::string> lines;
  {
    // With no script there are no lines, and the process exits 0.
    std::ifstream script(dir + "/" + BaseName(input) + ".do");
    std::string l;
    while (std::getline(script, l)) lines.push_back(l);
  }
  for (const std::string& line : lines) {
    // The command is the text before the first space; a line with no space is all command, with an
    // empty argument.
    const auto space = line.find(' ');
    const std::string cmd = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (cmd == "out") {
      WriteAll(Unescape(arg));
    } else if (cmd == "write") {
      std::ofstream(argc > inputIndex + 1 ? argv[inputIndex + 1] : "", std::ios::binary)
          << Unescape(arg);
    } else if (cmd == "repeat") {
      const auto sp = arg.find(' ');
      // The count is read from the start of the argument and the character is taken from after the
      // first space: "5 x" writes "xxxxx".
      WriteAll(std::string(std::strtoull(arg.c_str(), nullptr, 10), arg.at(sp + 1)));
    } else if (cmd == "flood") {
      WriteOutputFlood(std::strtoull(arg.c_str(), nullptr, 10),
                       [](const std::string& text) { WriteAll(text); });
    } else if (cmd == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
    } else if (cmd == "fds") {
      ReportFds(arg);
    } else if (cmd == "exit") {
      // _Exit skips destructors and stream flushing.
      std::_Exit(std::atoi(arg.c_str()));
    } else if (cmd == "kill") {
      // The default action is restored first, so "kill 15" still ends the process after
      // "ignore-term".
      const int sig = std::atoi(arg.c_str());
      ::signal(sig, SIG_DFL);
      ::raise(sig);
    } else if (cmd == "hang") {
      // pause returns after any handled signal; the loop makes it wait again.
      for (;;) ::pause();
    } else if (cmd == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (cmd == "pidfile") {
      {
        std::ofstream f(arg + ".part");
        f << ::getpid() << "\n";
      }
      std::rename((arg + ".part").c_str(), arg.c_str());
    } else if (cmd == "await") {
      while (::access(arg.c_str(), F_OK) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else if (cmd == "spin-until") {
      // volatile keeps the counting loop in place, so the processor is really used while nothing
      // is written.
      volatile unsigned long n = 0;
      while (::access(arg.c_str(), F_OK) != 0) {
        for (int i = 0; i < 100000; ++i) n = n + 1;
      }
    } else if (cmd == "drain") {
      // The pipe's fill count is the same at either end.
      int queued = 1;
      // FIONREAD reports the bytes still unread on standard output; the wait ends when that count
      // is zero or the ioctl fails.
      while (::ioctl(1, FIONREAD, &queued) == 0 && queued > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else if (cmd == "partial") {
      // The output is argv[3] for ffmpeg (after "-i <input>") and argv[2] for ClipRemuxer.
      const std::string output = ffmpeg ? (argc > 3 ? argv[3] : "") : (argc > 2 ? argv[2] : "");
      std::ofstream(output) << "RIFF";
    }
  }
  // The script ran to its end: exit 0.
  std::_Exit(0);
}
