/*
 * Lets the test program play ClipRemuxer or ffmpeg. When it is started under either name,
 * RunStandInIfAsked builds a StandIn from argv, appends the call to a "calls" file and follows a
 * line-by-line script. The script comes from "<input file name>.do" or "<program stem>.do" in the
 * folder named by RECMORPH_STANDIN_DIR, or else beside the program. Script commands print output,
 * write the output file, sleep, hang, exit with a code, write process ids, or run one of the named
 * scripts below. ClipRemuxer's "--verify" call instead answers from a ".verify" file. Tests
 * prepare runs with InstallStandIn and WriteStandInScript, then read the logged arguments back
 * with StandInCalls.
 */
#include "tests/support/StandInConverter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/OutputFlood.h"
#include "tests/support/StandInPlatform.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The named scripts that "run" and "run-input" follow.
struct NamedScript {
  const char* name;
  const char* script;
};
// The "\\r\\n" in these texts stays literal until Unescape runs on an "out" or "write" argument.
// {name} and {input} are filled in by Follow as each line runs.
constexpr NamedScript kNamedScripts[] = {
    {"ok",
     "out @@[cv]+{name}>##<frames 10 Progress:50\\r\\n\n"
     "out a line the tool ignores\\r\\n\n"
     "out @@[cv]+{name}>##<frames 20 Progress:100\\r\\n\n"
     "write RIFF\n"},
    {"hang", "pidfile {input}.pid\nhang\n"},
    {"ignore", "ignore-term\npidfile {input}.pid\nhang\n"},
    {"fail", "out @@[cv]-cannot read {name}\\r\\n\nexit 1\n"},
};

std::string Lower(std::string s) {
  // Goes through unsigned char so that bytes above 127 in UTF-8 names do not reach tolower as
  // negative values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "\r", "\n" and "\t" become control characters; any other escaped character is kept without its
// backslash, and a final lone backslash is kept as it is.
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

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The next search starts after the inserted text, so a replacement that contains `from` is not
  // replaced again and cannot loop.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Splits on LF and drops one trailing CR from each line. A final newline adds no empty line, but
// blank lines between others are kept.
std::vector<std::string> Lines(const std::string& text) {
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

// One call of a stand-in: who it is, what it was given, where its scripts are.
class StandIn {
 public:
  StandIn(int argc, char** argv, const fs::path& self, bool ffmpeg)
      : m_args(argv, argv + argc), m_ffmpeg(ffmpeg) {
    const char* dir = std::getenv("RECMORPH_STANDIN_DIR");
    m_dir = dir != nullptr ? PathFromUtf8(dir) : self.parent_path();
    // The stem without its suffix, used to find "<stem>.do" when the input has no script of its
    // own.
    m_self = self.stem().string();
    // ClipRemuxer <recording> <output>; ffmpeg -i <side file> <output> -y
    const std::size_t inputIndex = ffmpeg ? 2 : 1;
    m_input = Arg(inputIndex);
    m_output = Arg(inputIndex + 1);
    m_name = Utf8Of(PathFromUtf8(m_input).filename());
    // Cut at the first ".tqv", so "cam.tqv.h265" gives "cam". Without ".tqv" the whole file name
    // stays.
    m_name = m_name.substr(0, m_name.find(".tqv"));
  }

  // argv[1] is "--verify", so argv[2] is the AVI, and the first line of "<avi name>.verify" is the
  // answer. With no such file the answer is a default OK line whose frame count is argv[4], or
  // "0".
  [[noreturn]] void Verify() {
    std::string answer;
    const std::string avi = Utf8Of(PathFromUtf8(Arg(2)).filename());
    std::getline(std::ifstream(m_dir / PathFromUtf8(avi + ".verify")), answer);
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer == "hang") {
      // A read-back that never ends; its process id goes to verify.pid (renamed into place).
      std::ofstream(m_dir / "verify.pid.part") << standin::ProcessId() << "\n";
      std::error_code ec;
      fs::rename(m_dir / "verify.pid.part", m_dir / "verify.pid", ec);
      standin::WaitForEver();
    }
    if (answer.empty()) {
      answer = "OK STUB 0x0, " + (m_args.size() >= 5 ? m_args[4] : std::string("0")) +
               " frames, 0.000 s, 0 bytes, sha256 " + std::string(64, '0');
    }
    standin::WriteOut(answer + "\n");
    // The exit code is 0 only when the answer starts with "OK ".
    std::_Exit(answer.rfind("OK ", 0) == 0 ? 0 : 1);
  }

  [[noreturn]] void Convert() {
    {
      std::string line;
      // Arguments joined by tabs, one line per call, read back by StandInCalls.
      for (std::size_t i = 0; i < m_args.size(); ++i) line += (i ? "\t" : "") + m_args[i];
      std::ofstream(m_dir / "calls", std::ios::binary | std::ios::app) << line << "\n";
    }
    // The whole script is read first, so that no descriptor of it is open while it runs.
    const fs::path own = m_dir / PathFromUtf8(Utf8Of(PathFromUtf8(m_input).filename()) + ".do");
    std::string script = ReadFileBytes(own);
    // An empty or missing per-input script falls back to the one named after the program.
    if (script.empty()) script = ReadFileBytes(m_dir / PathFromUtf8(m_self + ".do"));
    Follow(script);
    // A ClipRemuxer that reaches its script's end succeeded as the real one does: its AVI is in
    // place ("RIFF" unless the script wrote one) and it says what it read back. An explicit
    // "exit 0" ends it without either.
    if (!m_ffmpeg) {
      std::error_code ec;
      if (!fs::exists(PathFromUtf8(m_output), ec)) WriteFileBytes(PathFromUtf8(m_output), "RIFF");
      if (!m_bSaidFacts) Run("facts", "");
    }
    std::_Exit(0);
  }

 private:
  // An index past the end gives an empty string.
  std::string Arg(std::size_t i) const { return i < m_args.size() ? m_args[i] : std::string(); }
  // A file a command names: relative names are in the script folder.
  fs::path File(const std::string& arg) const {
    const fs::path p = PathFromUtf8(arg);
    return p.is_relative() ? m_dir / p : p;
  }
  std::string Expand(const std::string& text) const {
    return Replace(Replace(text, "{input}", m_input), "{name}", m_name);
  }

  void Follow(const std::string& script) {
    for (const std::string& line : Lines(script)) {
      const auto space = line.find(' ');
      const std::string cmd = line.substr(0, space);
      // Only the text after the first space is expanded; a line with no space runs its command
      // with an empty argument.
      const std::string arg = space == std::string::npos ? "" : Expand(line.substr(space + 1));
      if (cmd.empty()) continue;
      Run(cmd, arg);
    }
  }

  void Run(const std::string& cmd, const std::string& arg) {
    using namespace std::chrono_literals;
    if (cmd == "out") {
      const std::string text = Unescape(arg);
      // A script that prints facts itself stops Convert from adding the default ones.
      if (text.find("@@[cv]=") != std::string::npos) m_bSaidFacts = true;
      standin::WriteOut(text);
    } else if (cmd == "write") {
      WriteFileBytes(PathFromUtf8(m_output), Unescape(arg));
    } else if (cmd == "repeat") {
      const auto sp = arg.find(' ');
      // "repeat N c" prints N copies of the character c.
      standin::WriteOut(std::string(std::strtoull(arg.c_str(), nullptr, 10), arg.at(sp + 1)));
    } else if (cmd == "flood") {
      WriteOutputFlood(std::strtoull(arg.c_str(), nullptr, 10),
                       [](const std::string& text) { standin::WriteOut(text); });
    } else if (cmd == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
    } else if (cmd == "exit") {
      std::_Exit(std::atoi(arg.c_str()));
    } else if (cmd == "hang") {
      standin::WaitForEver();
    } else if (cmd == "pidfile") {
      const fs::path file = File(arg);
      // The same ".part"-then-rename step as in Verify, so a reader sees either the whole id or no
      // file at all.
      fs::path part = file;
      part += ".part";
      WriteFileBytes(part, std::to_string(standin::ProcessId()) + "\n");
      std::error_code ec;
      fs::rename(part, file, ec);
    } else if (cmd == "append-pid") {
      // Appends, so every process started leaves its own line.
      std::ofstream(File(arg), std::ios::binary | std::ios::app) << standin::ProcessId() << "\n";
    } else if (cmd == "await") {
      while (!fs::exists(File(arg))) std::this_thread::sleep_for(1ms);
    } else if (cmd == "spin-until") {
      // volatile keeps the busy loop from being optimised away, so the process really uses the CPU
      // until the file appears.
      volatile unsigned long n = 0;
      while (!fs::exists(File(arg))) {
        for (int i = 0; i < 100000; ++i) n = n + 1;
      }
    } else if (cmd == "facts") {
      m_bSaidFacts = true;
      // What ClipRemuxer says after reading its AVI back, sized as the output file is now.
      std::error_code ec;
      // A missing output is reported as 0 bytes.
      const auto size = fs::file_size(PathFromUtf8(m_output), ec);
      standin::WriteOut("@@[cv]=avi H264 320x240, 20 frames, 0.800 s, " +
                        std::to_string(ec ? 0 : size) + " bytes\r\n@@[cv]=sha256 " +
                        std::string(64, 'a') + "\r\n");
    } else if (cmd == "partial") {
      WriteFileBytes(PathFromUtf8(m_output), "RIFF");
    } else if (cmd == "run") {
      RunNamed(arg, false);
    } else if (cmd == "run-input") {
      // The input file's contents name the script; anything unknown falls back to "fail".
      RunNamed(ReadFileBytes(PathFromUtf8(m_input)), true);
    } else if (!standin::RunPlatformCommand(cmd, arg)) {
      std::fprintf(stderr, "stand-in: unknown command %s\n", cmd.c_str());
      // Any command that neither this list nor the platform knows ends the process with code 122.
      std::_Exit(122);
    }
  }

  void RunNamed(const std::string& name, bool failOtherwise) {
    for (const NamedScript& s : kNamedScripts) {
      // The named script runs with this StandIn's input and name, so its placeholders expand as in
      // a ".do" file.
      if (name == s.name) return Follow(s.script);
    }
    if (failOtherwise) return RunNamed("fail", false);
    std::fprintf(stderr, "stand-in: no script named %s\n", name.c_str());
    std::_Exit(122);
  }

  // Checked at the end of Convert to decide whether the default facts line is still owed.
  bool m_bSaidFacts = false;  // the script wrote facts of the output itself
  std::vector<std::string> m_args;
  bool m_ffmpeg;
  fs::path m_dir;
  std::string m_self;    // the name it was started under, without suffix
  std::string m_input;   // UTF-8
  std::string m_output;  // UTF-8
  std::string m_name;    // the input's name cut before ".tqv"
};

}  // namespace

// Returns only when argv[0] names neither program; the name check ignores case and suffix.
// Otherwise Verify or Convert ends the process.
void RunStandInIfAsked(int argc, char** argv) {
  if (argc < 1) return;
  const fs::path self = standin::StartedAs(argv[0]);
  const std::string name = Lower(self.stem().string());
  if (name != "clipremuxer" && name != "ffmpeg") return;
  StandIn standIn(argc, argv, self, name == "ffmpeg");
  // "--verify" applies to ClipRemuxer only; an ffmpeg call with that argument is still treated as
  // a conversion.
  if (name == "clipremuxer" && argc >= 3 && std::string(argv[1]) == "--verify") standIn.Verify();
  standIn.Convert();
}

bool InstallStandIn(const fs::path& folder, std::string_view name) {
  return standin::InstallStandInProgram(folder, name);
}

bool WriteStandInScript(const fs::path& scriptFolder, std::string_view name,
                        std::string_view script) {
  return WriteFileBytes(scriptFolder / PathFromUtf8(std::string(name) + ".do"), script);
}

// Each logged line is split on tabs back into argv, program path first. Empty arguments are kept
// as empty strings.
std::vector<std::vector<std::string>> StandInCalls(const fs::path& scriptFolder) {
  std::vector<std::vector<std::string>> calls;
  for (const std::string& line : Lines(ReadFileBytes(scriptFolder / "calls"))) {
    std::vector<std::string> args;
    std::size_t pos = 0;
    for (;;) {
      const auto tab = line.find('\t', pos);
      args.push_back(line.substr(pos, tab - pos));
      if (tab == std::string::npos) break;
      pos = tab + 1;
    }
    calls.push_back(args);
  }
  return calls;
}

}  // namespace testsupport
