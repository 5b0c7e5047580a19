// `recmorph --batch` as a user runs it: a child process without a display, its standard output,
// its exit status and the files it leaves.
//
// StandIn tests copy the program into a folder of their own, beside stand-in converters (this
// test program acting as them, tests/support/StandInConverter.h) that speak the converter
// protocol; the recordings' contents name the script the stand-in ClipRemuxer follows, and each
// call of it is counted.
// RealConverters runs the built program with the real ffmpeg and ClipRemuxer on the sample
// recordings. Every folder lives under the build tree (RECMORPH_TEST_WORK_DIR).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/StandInConverter.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::vector<std::string> lines;
};

std::string ReportColumns(const fs::path& report, const std::string& columns);

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line with no display, and collects its standard output.
Result RunShell(const std::string& command) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
  Result r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) r.lines.push_back(l);
  return r;
}

bool Contains(const Result& r, const std::string& text) {
  return r.out.find(text) != std::string::npos;
}

// The log line whose message (after the 24-character timestamp) is text; its index or -1.
int LogIndex(const Result& r, const std::string& text) {
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i].size() > 24 && r.lines[i].compare(24, std::string::npos, text) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder under the build tree's work folder, removed with the object.
std::unique_ptr<testsupport::TempFolder> MakeWorkDir(const char* prefix) {
  return std::make_unique<testsupport::TempFolder>(prefix, RECMORPH_TEST_WORK_DIR);
}

// Polls until done() holds; false when it did not within the limit.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// How many lines of text start with prefix.
int CountLinesStartingWith(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// A program started in the background without a display, in cwd, with its standard output and
// error in files; the test waits for it with a deadline and kills it if it outlives the test.
class Background {
 public:
  Background(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out,
             const fs::path& err) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
        env.push_back(entry);
      }
    }
    // The child changes into cwd by way of a small shell, since posix_spawn has no chdir here.
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Its wait status once it ended within the limit; nullopt otherwise (the destructor kills it).
  std::optional<int> Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

class StandIn : public testing::Test {
 protected:
  void SetUp() override {
    temp = MakeWorkDir("standin");
    dir = temp->Path();
    fs::create_directories(dir / "tools");
    fs::create_directories(dir / "rec");
    fs::copy_file(RECMORPH_EXE, dir / "tools" / "recmorph");
    ASSERT_TRUE(testsupport::InstallStandIn(dir / "tools", "ClipRemuxer"));
    ASSERT_TRUE(testsupport::WriteStandInScript(dir / "tools", "ClipRemuxer", "run-input\n"));
    // H.265 recordings go to ffmpeg: the stand-in writes the AVI.
    ASSERT_TRUE(testsupport::InstallStandIn(dir / "tools", "ffmpeg"));
    ASSERT_TRUE(testsupport::WriteStandInScript(dir / "tools", "ffmpeg", "write RIFF\n"));
  }
  void TearDown() override {
    // A hanging stand-in outlives a batch that was killed; end it with the test.
    const int hanging = HangingPid();
    if (hanging > 0) kill(hanging, SIGKILL);
    temp.reset();
  }

  Result Batch(const std::string& arguments, const std::string& cwd = "") {
    const std::string cd = cwd.empty() ? "" : "cd " + Quote(cwd) + " && ";
    return RunShell(cd + Quote((dir / "tools" / "recmorph").string()) + " --batch " + arguments +
                    " 2>" + Quote((dir / "stderr.txt").string()));
  }
  std::string Rec(const std::string& name) { return Quote((dir / "rec" / name).string()); }
  std::string Stderr() { return ReadFile(dir / "stderr.txt"); }
  // The recordings the stand-in ClipRemuxer was called with, one per line.
  std::string Calls() {
    std::string recordings;
    for (const auto& call : testsupport::StandInCalls(dir / "tools")) {
      if (fs::path(call.at(0)).filename() == "ClipRemuxer") recordings += call.at(1) + "\n";
    }
    return recordings;
  }
  // The pid of the stand-in that hangs on slow.tqv, once it wrote it; else 0.
  int HangingPid() {
    int pid = 0;
    std::ifstream(dir / "rec" / "slow.tqv.pid") >> pid;
    return pid;
  }
  // The batch in the background from cwd, with the given recordings.
  std::unique_ptr<Background> StartBatch(const std::vector<std::string>& recordings,
                                         const fs::path& cwd) {
    std::vector<std::string> args = {(dir / "tools" / "recmorph").string(), "--batch"};
    for (const std::string& r : recordings) args.push_back((dir / "rec" / r).string());
    return std::make_unique<Background>(args, cwd, dir / "stdout.txt", dir / "stderr.txt");
  }

  std::unique_ptr<testsupport::TempFolder> temp;
  fs::path dir;
};

}  // namespace

TEST_F(StandIn, ConvertsEveryFileAndPrintsTheLogThenTheRows) {
  WriteFile(dir / "rec" / "cam01.tqv", "ok");
  WriteFile(dir / "rec" / "录像 2.tqv", "ok");
  const Result r = Batch(Rec("cam01.tqv") + " " + Rec("录像 2.tqv"));
  EXPECT_EQ(r.status, 0) << r.out;
  const int start = LogIndex(r, "转码服务启动...");
  const int begin = LogIndex(r, "转码任务[cam01.tqv]开始...");
  const int end = LogIndex(r, "转码任务[cam01.tqv]结束.");
  const int stop = LogIndex(r, "转码服务结束...");
  EXPECT_GE(start, 0) << r.out;
  EXPECT_LT(start, begin);
  EXPECT_LT(begin, end);
  EXPECT_LT(end, stop);
  EXPECT_GE(LogIndex(r, "转码任务[录像 2.tqv]结束."), 0) << r.out;
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[r.lines.size() - 2], "cam01.tqv\t√");
  EXPECT_EQ(r.lines.back(), "录像 2.tqv\t√");
  for (const std::string& line : r.lines) EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  EXPECT_TRUE(fs::exists(dir / "rec" / "cam01.avi"));
  EXPECT_TRUE(fs::exists(dir / "rec" / "录像 2.avi"));
}

TEST_F(StandIn, AFailedConversionIsLoggedAndGivesExitStatusOne) {
  WriteFile(dir / "rec" / "good.tqv", "ok");
  WriteFile(dir / "rec" / "bad.tqv", "fail");
  const Result r = Batch(Rec("good.tqv") + " " + Rec("bad.tqv"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Contains(r, "错误信息:cannot read bad\n")) << r.out;
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[r.lines.size() - 2], "good.tqv\t√");
  EXPECT_NE(r.lines.back(), "bad.tqv\t√");
  EXPECT_EQ(r.lines.back().rfind("bad.tqv\t", 0), 0u);
}

TEST_F(StandIn, AReportThatCannotBeWrittenIsNamedAndTheRowsAreStillPrinted) {
  WriteFile(dir / "rec" / "a.tqv", "ok");
  const std::string report = (dir / "no such folder" / "report.csv").string();
  const Result r = Batch("--report " + Quote(report) + " " + Rec("a.tqv"));
  EXPECT_EQ(r.status, 3) << r.out;
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "a.tqv\t√");
  // The reader's own line about the stand-in's text comes first; the report's is the last.
  const std::string err = Stderr();
  EXPECT_EQ(err.substr(err.find("recmorph: ")),
            "recmorph: cannot write the report " + report + ": No such file or directory\n");

  // A name that asks for no known format is refused before anything is converted.
  const Result refused =
      Batch("--report " + Quote((dir / "report.txt").string()) + " " + Rec("a.tqv"));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(Stderr(), "recmorph: " + (dir / "report.txt").string() +
                          ": the report's name must end in .csv or .json\n");

  // Written whole: the rows of a stopped or failed batch are in it too.
  WriteFile(dir / "rec" / "b.tqv", "fail");
  const Result written = Batch("--report=" + Quote((dir / "r.csv").string()) + " " + Rec("a.tqv") +
                               " " + Rec("b.tqv"));
  EXPECT_EQ(written.status, 1) << written.out;
  EXPECT_EQ(ReportColumns(dir / "r.csv", "route,status,reason"),
            "ClipRemuxer|√|\nClipRemuxer|×|cannot read b\n");
}

TEST_F(StandIn, AMissingConverterLeavesTheRowUnconverted) {
  WriteFile(dir / "rec" / "a.tqv", "ok");
  fs::remove(dir / "tools" / "ClipRemuxer");
  const Result r = Batch(Rec("a.tqv"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[a.tqv]结束."), 0) << r.out;
  EXPECT_EQ(r.lines.back(), "a.tqv\t×");
}

// A name listed already (without regard to case) is converted too, in a further batch of the run.
TEST_F(StandIn, RelativePathsAreMadeAbsoluteAndSameNamesGoToAFurtherBatch) {
  fs::create_directories(dir / "rec" / "sub");
  WriteFile(dir / "rec" / "a.tqv", "ok");
  WriteFile(dir / "rec" / "sub" / "A.TQV", "ok");
  const Result r = Batch("./a.tqv sub/A.TQV", (dir / "rec").string());
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[r.lines.size() - 2], "a.tqv\t√");
  EXPECT_EQ(r.lines.back(), "A.TQV\t√");
  EXPECT_TRUE(fs::exists(dir / "rec" / "sub" / "A.avi"));
  EXPECT_EQ(Stderr().find("listed already"), std::string::npos) << Stderr();
  EXPECT_TRUE(Contains(r, "Run: ")) << "the engine's traces go to standard output";
  EXPECT_TRUE(Contains(r, (dir / "rec" / "a.tqv").string())) << r.out;
  EXPECT_TRUE(fs::exists(dir / "rec" / "a.avi"));
}

TEST_F(StandIn, ASecondRunSkipsNothingButTheSameNamesOnce) {
  // Each run starts from a fresh list, so a converted file is converted again; a name given
  // twice is listed, and converted, once.
  WriteFile(dir / "rec" / "a.tqv", "ok");
  const std::string recording = (dir / "rec" / "a.tqv").string() + "\n";
  const Result first = Batch(Rec("a.tqv"));
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(Calls(), recording);
  EXPECT_EQ(CountLinesStartingWith(first.out, "a.tqv\t"), 1) << first.out;
  const Result second = Batch(Rec("a.tqv") + " " + Rec("a.tqv"));
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(Calls(), recording + recording);
  EXPECT_EQ(CountLinesStartingWith(second.out, "a.tqv\t"), 1) << second.out;
  EXPECT_EQ(second.lines.back(), "a.tqv\t√");
  EXPECT_NE(Stderr().find("skipped, a file of that name is listed already"), std::string::npos)
      << Stderr();
}

TEST_F(StandIn, SigtermEndsTheRunningConverterAndLeavesNothingRunning) {
  WriteFile(dir / "rec" / "slow.tqv", "hang");
  WriteFile(dir / "rec" / "next.tqv", "ok");
  // Start the batch, wait until the converter has started, then ask the batch to stop.
  auto batch = StartBatch({"slow.tqv", "next.tqv"}, dir);
  ASSERT_TRUE(batch->Started());
  ASSERT_TRUE(WaitUntil([&] { return HangingPid() > 0; })) << "the stand-in never started";
  const int hanging = HangingPid();
  ASSERT_EQ(kill(batch->Pid(), SIGTERM), 0);
  const std::optional<int> status = batch->Wait();
  ASSERT_TRUE(status.has_value()) << "the batch did not end after SIGTERM";
  ASSERT_TRUE(WIFEXITED(*status));
  // A batch ended by a signal exits with 128 + its number.
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
  const std::string out = ReadFile(dir / "stdout.txt");
  EXPECT_NE(out.find("slow.tqv\t×"), std::string::npos) << out;
  EXPECT_EQ(out.find("转码任务[next.tqv]开始..."), std::string::npos) << out;
  EXPECT_NE(kill(hanging, 0), 0) << "the stand-in converter is still running";
}

// The real program dies of a fault in one of its threads while it waits for its converter: it
// says so on standard error and leaves one crash report in its current folder, whose backtrace
// shows the frames of functions the program does not export by their offset, which addr2line
// turns into names.
TEST_F(StandIn, AFaultInAThreadWritesACrashReportIntoTheCurrentFolder) {
  WriteFile(dir / "rec" / "slow.tqv", "hang");
  const fs::path cwd = dir / "cwd";
  fs::create_directories(cwd);
  auto batch = StartBatch({"slow.tqv"}, cwd);
  ASSERT_TRUE(batch->Started());
  ASSERT_TRUE(WaitUntil([&] { return HangingPid() > 0; })) << "the stand-in never started";
  // The fault hits the watchdog thread, which runs while the converter does.
  pid_t watchdog = 0;
  const fs::path tasks = "/proc/" + std::to_string(batch->Pid()) + "/task";
  for (const auto& task : fs::directory_iterator(tasks)) {
    if (ReadFile(task.path() / "comm") == "watchdog\n")
      watchdog = std::stoi(task.path().filename());
  }
  ASSERT_GT(watchdog, 0) << "no thread named watchdog";
  ASSERT_EQ(syscall(SYS_tgkill, batch->Pid(), watchdog, SIGSEGV), 0);
  const std::optional<int> status = batch->Wait();
  ASSERT_TRUE(status.has_value()) << "the program did not end after SIGSEGV";
  ASSERT_TRUE(WIFSIGNALED(*status)) << "exit code " << WEXITSTATUS(*status);
  EXPECT_EQ(WTERMSIG(*status), SIGSEGV);

  std::vector<fs::path> dumps;
  for (const auto& entry : fs::directory_iterator(cwd)) dumps.push_back(entry.path());
  ASSERT_EQ(dumps.size(), 1u);
  const std::string name = dumps[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(tq_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}\.dmp)")))
      << name;
  const std::string err = Stderr();
  EXPECT_NE(err.find("RecMorph: fatal signal 11 (SIGSEGV) in thread " + std::to_string(watchdog) +
                     "; crash report ./" + name + "\n"),
            std::string::npos)
      << err;
  const std::string report = ReadFile(dumps[0]);
  EXPECT_NE(report.find("signal: 11 SIGSEGV"), std::string::npos) << report;
  EXPECT_NE(report.find("thread: " + std::to_string(watchdog) + " \"watchdog\"\n"),
            std::string::npos)
      << report;
  std::smatch frame;
  ASSERT_TRUE(std::regex_search(report, frame, std::regex(R"(/recmorph\(\+(0x[0-9a-f]+)\))")))
      << "no frame of the program by offset:\n"
      << report;
  const Result named = RunShell("addr2line -f -e " + Quote((dir / "tools" / "recmorph").string()) +
                                " " + frame[1].str());
  EXPECT_EQ(named.status, 0);
  ASSERT_FALSE(named.lines.empty());
  EXPECT_NE(named.lines[0], "??") << frame[0] << " has no name";
}

TEST(RealConverters, ConvertsEverySampleAndEveryAviIsReadable) {
  if (!RECMORPH_HAVE_CLIPREMUXER) GTEST_SKIP() << "ClipRemuxer is not part of this build";
  const auto temp = MakeWorkDir("real");
  const fs::path dir = temp->Path();
  std::string arguments;
  std::vector<std::string> stems;
  for (const char* codec : {"h264", "h265"}) {
    for (int version = 1; version <= 3; ++version) {
      const std::string stem = std::string(codec) + "_v" + std::to_string(version);
      fs::copy_file(fs::path(RECMORPH_SAMPLE_DIR) / (stem + ".tqv"), dir / (stem + ".tqv"));
      arguments += ' ';
      arguments += Quote((dir / (stem + ".tqv")).string());
      stems.push_back(stem);
    }
  }
  const Result r = RunShell(Quote(RECMORPH_EXE) + " --batch" + arguments + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const std::string& stem : stems) {
    EXPECT_TRUE(Contains(r, stem + ".tqv\t√\n")) << stem << "\n" << r.out;
    const fs::path avi = dir / (stem + ".avi");
    ASSERT_TRUE(fs::exists(avi)) << avi;
    // ffprobe reads every packet of the video: all 50 frames of the sample are there.
    const Result probe = RunShell(
        "ffprobe -v error -count_packets -select_streams v:0 "
        "-show_entries format=format_name:stream=codec_type,nb_read_packets "
        "-of default=noprint_wrappers=1 " +
        Quote(avi.string()));
    EXPECT_EQ(probe.status, 0) << probe.out;
    EXPECT_TRUE(Contains(probe, "format_name=avi")) << stem << ": " << probe.out;
    EXPECT_TRUE(Contains(probe, "codec_type=video")) << stem << ": " << probe.out;
    EXPECT_TRUE(Contains(probe, "nb_read_packets=50\n")) << stem << ": " << probe.out;
  }
  // The side files of the H.265 samples are gone after their conversion.
  EXPECT_FALSE(fs::exists(dir / "h265_v1.tqv.h265"));
}

namespace {

// Reads a batch report with python3's csv or json module (by its extension) and prints one line
// per record: the columns named, separated by '|' (JSON null as "").
std::string ReportColumns(const fs::path& report, const std::string& columns) {
  const fs::path script = report.parent_path() / "read_report.py";
  WriteFile(script, R"PY(import csv, json, sys
path, cols = sys.argv[1], sys.argv[2].split(",")
if path.endswith(".csv"):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
else:
    with open(path, encoding="utf-8") as f:
        rows = json.load(f)["rows"]
def text(v):
    if v is None: return ""
    if isinstance(v, bool): return "true" if v else "false"
    return str(v)
for r in rows:
    print("|".join(text(r[c]) for c in cols))
)PY");
  return RunShell("python3 " + Quote(script.string()) + " " + Quote(report.string()) + " " +
                  columns + " 2>&1")
      .out;
}

std::string Sha256sum(const fs::path& file) {
  return RunShell("sha256sum " + Quote(file.string()) + " | cut -c1-64").out.substr(0, 64);
}

}  // namespace

TEST(RealConverters, TheReportHoldsBothFingerprintsAndTheVerifiedFacts) {
  if (!RECMORPH_HAVE_CLIPREMUXER) GTEST_SKIP() << "ClipRemuxer is not part of this build";
  const auto temp = MakeWorkDir("report");
  const fs::path dir = temp->Path();
  for (const char* stem : {"h264_v2", "h265_v3"}) {
    fs::copy_file(fs::path(RECMORPH_SAMPLE_DIR) / (std::string(stem) + ".tqv"),
                  dir / (std::string(stem) + ".tqv"));
  }
  const std::string rows =
      Quote((dir / "h264_v2.tqv").string()) + " " + Quote((dir / "h265_v3.tqv").string());
  for (const char* name : {"report.csv", "report.json"}) {
    SCOPED_TRACE(name);
    const fs::path report = dir / name;
    const Result r = RunShell(Quote(RECMORPH_EXE) + " --batch --report " + Quote(report.string()) +
                              " " + rows + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string expected =
        (dir / "h264_v2.tqv").string() + "|" + Sha256sum(dir / "h264_v2.tqv") + "|ClipRemuxer|" +
        (dir / "h264_v2.avi").string() + "|" + Sha256sum(dir / "h264_v2.avi") + "|H264|50|√|\n" +
        (dir / "h265_v3.tqv").string() + "|" + Sha256sum(dir / "h265_v3.tqv") + "|ffmpeg|" +
        (dir / "h265_v3.avi").string() + "|" + Sha256sum(dir / "h265_v3.avi") + "|FMP4|50|√|\n";
    EXPECT_EQ(ReportColumns(report,
                            "recording,recording_sha256,route,avi,avi_sha256,codec,frames,status,"
                            "reason"),
              expected);
    // Sizes are those of the files.
    EXPECT_EQ(ReportColumns(report, "recording_size,avi_size"),
              std::to_string(fs::file_size(dir / "h264_v2.tqv")) + "|" +
                  std::to_string(fs::file_size(dir / "h264_v2.avi")) + "\n" +
                  std::to_string(fs::file_size(dir / "h265_v3.tqv")) + "|" +
                  std::to_string(fs::file_size(dir / "h265_v3.avi")) + "\n");
  }
}

TEST(RealConverters, AnAviDamagedAfterWritingFailsItsRow) {
  if (!RECMORPH_HAVE_CLIPREMUXER) GTEST_SKIP() << "ClipRemuxer is not part of this build";
  const auto temp = MakeWorkDir("damaged");
  const fs::path dir = temp->Path();
  fs::create_directories(dir / "tools");
  fs::copy_file(RECMORPH_EXE, dir / "tools" / "recmorph");
  fs::create_symlink(fs::path(RECMORPH_EXE).parent_path() / "ClipRemuxer",
                     dir / "tools" / "ClipRemuxer");
  // ffmpeg -i SIDE OUT -y: the real ffmpeg, then the damage the recording's name asks for; for
  // "grow" the recording grows while ffmpeg converts it (a copy still running).
  WriteFile(dir / "tools" / "ffmpeg", R"SH(#!/bin/sh
case "$2" in
  *short*) exec ffmpeg -nostdin -v error -i "$2" -frames:v 49 "$3" -y ;;
esac
ffmpeg -nostdin -v error -i "$2" "$3" -y || exit 1
case "$2" in
  *cut*) truncate -s -1000 "$3" ;;
  *grow*) head -c 4096 /dev/zero >>"${2%.h265}" ;;
  *index*) python3 -c 'import sys
p = sys.argv[1]; b = bytearray(open(p, "rb").read()); i = b.rfind(b"idx1")
b[i + 8 + 16 * 5 + 8] ^= 0x40; open(p, "wb").write(b)' "$3" ;;
esac
)SH",
            true);
  std::string rows;
  for (const char* stem : {"cut", "grow", "index", "short", "sound"}) {
    fs::copy_file(fs::path(RECMORPH_SAMPLE_DIR) / "h265_v2.tqv",
                  dir / (std::string(stem) + ".tqv"));
    rows += " " + Quote((dir / (std::string(stem) + ".tqv")).string());
  }
  WriteFile(dir / "cut.avi", "the earlier AVI");
  const fs::path report = dir / "damaged.json";
  const Result r = RunShell(Quote((dir / "tools" / "recmorph").string()) + " --batch --report " +
                            Quote(report.string()) + rows + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[cut.tqv]失败(校验:文件被截断)."), 0) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[grow.tqv]失败(录像文件仍在写入)."), 0) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[index.tqv]失败(校验:索引损坏)."), 0) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[short.tqv]失败(校验:帧数不符(索引49帧,应为50帧))."), 0) << r.out;
  EXPECT_TRUE(Contains(r, "cut.tqv\t×\ngrow.tqv\t×\nindex.tqv\t×\nshort.tqv\t×\nsound.tqv\t√\n"))
      << r.out;
  // A failed row keeps the earlier AVI, and leaves none where there was none.
  EXPECT_EQ(ReadFile(dir / "cut.avi"), "the earlier AVI");
  EXPECT_FALSE(fs::exists(dir / "index.avi"));
  EXPECT_FALSE(fs::exists(dir / "grow.avi"));
  EXPECT_TRUE(fs::exists(dir / "sound.avi"));
  EXPECT_EQ(ReportColumns(report, "route,status,reason,frames"),
            "ffmpeg|×|校验:文件被截断|\n"
            "ffmpeg|×|录像文件仍在写入|\n"
            "ffmpeg|×|校验:索引损坏|\n"
            "ffmpeg|×|校验:帧数不符(索引49帧,应为50帧)|\n"
            "ffmpeg|√||50\n");
}

TEST(RealConverters, ATemporaryFileIsRemovedOnlyOnceItsWriterIsDead) {
  if (!RECMORPH_HAVE_CLIPREMUXER) GTEST_SKIP() << "ClipRemuxer is not part of this build";
  const auto temp = MakeWorkDir("killed");
  const fs::path dir = temp->Path();
  // A long name makes ClipRemuxer's progress lines long: on a pipe of one page that nobody reads
  // it stops in mid-write, its temporary file open, until it is killed.
  const std::string stem(200, 'x');
  const fs::path recording = dir / (stem + ".tqv");
  const fs::path avi = dir / (stem + ".avi");
  fs::copy_file(fs::path(RECMORPH_SAMPLE_DIR) / "h264_v2.tqv", recording);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_GE(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
  const std::string clipRemuxer = (fs::path(RECMORPH_EXE).parent_path() / "ClipRemuxer").string();
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::dup2(fds[1], 1);
    ::execl(clipRemuxer.c_str(), clipRemuxer.c_str(), recording.c_str(), avi.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(writer, 0);
  ::close(fds[1]);
  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("." + stem + ".avi.", 0) == 0 && name.size() > 5 &&
          name.compare(name.size() - 5, 5, ".part") == 0) {
        found.push_back(name);
      }
    }
    return found;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (temporaries().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(temporaries().size(), 1u);
  const std::string left = temporaries().front();

  // While its writer lives, a batch on the same output leaves it alone.
  const std::string batch = Quote(RECMORPH_EXE) + " --batch " + Quote(recording.string()) + " 2>&1";
  Result r = RunShell(batch);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Contains(r, "已删除遗留的临时文件")) << r.out;
  EXPECT_TRUE(fs::exists(dir / left));

  // kill -9 in mid-write: the file stays, and the next batch removes it and says so.
  ::kill(writer, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ::close(fds[0]);
  EXPECT_TRUE(fs::exists(dir / left));
  r = RunShell(batch);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[" + stem + ".tqv]已删除遗留的临时文件[" + left + "]."), 0)
      << r.out;
  EXPECT_TRUE(Contains(r, stem + ".tqv\t√\n")) << r.out;
  EXPECT_TRUE(temporaries().empty());
  EXPECT_TRUE(fs::exists(avi));
}

// With the real converters: an H.265 recording renamed cam2.avi, a folder of notes where an AVI
// would go, and H.265 recordings cut in a record or broken by a zero-length one. Each row is "×"
// with its reason in the log and the report, and nothing of the operator's is moved or lost.
TEST(RealConverters, RowsThatCannotBeConvertedSafelyTouchNothing) {
  if (!RECMORPH_HAVE_CLIPREMUXER) GTEST_SKIP() << "ClipRemuxer is not part of this build";
  const auto temp = MakeWorkDir("unsafe");
  const fs::path dir = temp->Path();
  const fs::path sample = fs::path(RECMORPH_SAMPLE_DIR) / "h265_v2.tqv";
  fs::copy_file(sample, dir / "cam2.avi");
  fs::copy_file(sample, dir / "notes.tqv");
  fs::create_directory(dir / "notes.avi");
  WriteFile(dir / "notes.avi" / "notes.txt", "operator's notes");
  // Version 2: a 224-byte head, then records; the cut falls inside the 11th record.
  fs::copy_file(sample, dir / "cut.tqv");
  std::ifstream in(sample, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::size_t at = 224;
  for (int record = 0; record < 10; ++record) {
    std::int32_t length = 0;
    std::memcpy(&length, &bytes[at + 12], 4);
    at += 16 + static_cast<std::size_t>(length);
  }
  fs::resize_file(dir / "cut.tqv", at + 20);
  // The same recording with its 11th record head zeroed: a zero-length record in mid-file.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + 16), 0);
  WriteFile(dir / "zero.tqv", std::string(bytes.begin(), bytes.end()));
  WriteFile(dir / "zero.avi", "the earlier AVI");
  const std::string cam2 = ReadFile(dir / "cam2.avi");

  const fs::path report = dir / "report.csv";
  std::string rows;
  for (const char* name : {"cam2.avi", "notes.tqv", "cut.tqv", "zero.tqv"}) {
    rows += " " + Quote((dir / name).string());
  }
  const Result r = RunShell(Quote(RECMORPH_EXE) + " --batch --report " + Quote(report.string()) +
                            rows + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[cam2.avi]失败(输出文件不能是录像文件本身)."), 0) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[notes.tqv]失败(输出路径是一个文件夹)."), 0) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[cut.tqv]失败(录像文件已损坏(记录不完整或长度错误))."), 0)
      << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[zero.tqv]失败(录像文件已损坏(记录不完整或长度错误))."), 0)
      << r.out;
  EXPECT_TRUE(Contains(r, "cam2.avi\t×\nnotes.tqv\t×\ncut.tqv\t×\nzero.tqv\t×\n")) << r.out;
  EXPECT_EQ(ReportColumns(report, "status,reason"),
            "×|输出文件不能是录像文件本身\n"
            "×|输出路径是一个文件夹\n"
            "×|录像文件已损坏(记录不完整或长度错误)\n"
            "×|录像文件已损坏(记录不完整或长度错误)\n");
  EXPECT_EQ(ReadFile(dir / "cam2.avi"), cam2);
  EXPECT_EQ(ReadFile(dir / "notes.avi" / "notes.txt"), "operator's notes");
  EXPECT_EQ(ReadFile(dir / "zero.avi"), "the earlier AVI");
  // Nothing hidden, nothing left beside the recordings.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"cam2.avi", "cut.tqv", "notes.avi", "notes.tqv",
                                      "read_report.py", "report.csv", "zero.avi", "zero.tqv"}));
}

// A ClipRemuxer that exits 0 and writes nothing (a broken install): the row is "×", and an AVI of
// an earlier run does not pass for this run's.
TEST(RealConverters, AClipRemuxerThatWritesNothingGivesNoCheck) {
  const auto temp = MakeWorkDir("silent");
  const fs::path dir = temp->Path();
  fs::create_directories(dir / "tools");
  fs::copy_file(RECMORPH_EXE, dir / "tools" / "recmorph");
  WriteFile(dir / "tools" / "ClipRemuxer", "#!/bin/sh\nexit 0\n", true);
  fs::copy_file(fs::path(RECMORPH_SAMPLE_DIR) / "h264_v2.tqv", dir / "cam.tqv");
  WriteFile(dir / "cam.avi", "an AVI of an earlier run");
  const fs::path report = dir / "report.csv";
  const Result r =
      RunShell(Quote((dir / "tools" / "recmorph").string()) + " --batch --report " +
               Quote(report.string()) + " " + Quote((dir / "cam.tqv").string()) + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_GE(LogIndex(r, "转码任务[cam.tqv]失败(校验:没有读回输出文件的结果)."), 0) << r.out;
  EXPECT_TRUE(Contains(r, "cam.tqv\t×\n")) << r.out;
  EXPECT_EQ(ReportColumns(report, "status,reason,avi_sha256"), "×|校验:没有读回输出文件的结果|\n");
  EXPECT_EQ(ReadFile(dir / "cam.avi"), "an AVI of an earlier run");
}
