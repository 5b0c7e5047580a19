// `recmorph --batch` stopped from outside: the first signal stops cleanly and prints the rows, a
// second one ends the program at once, and the program's death takes its converter (and whatever
// the converter started) with it. Two batches never write one output at once, and a later batch
// removes the temporary files a killed converter left. Also the stall limit on the command line,
// inputs that are not regular files or cannot be read, and recordings whose names repeat (each
// converted in a batch of its own, none left out).
//
// Each case runs a copy of recmorph (a hard link, so that the converters are looked for beside
// it) in a folder under the build tree, with a stand-in ClipRemuxer that follows the script each
// recording's content names (tests/support/StandInConverter.h).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "kernel/process.h"
#include "tests/ProcessGone.h"
#include "tests/support/StandInConverter.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool WaitUntil(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class BatchSignalTest : public testing::Test {
 protected:
  void SetUp() override {
    temp = std::make_unique<testsupport::TempFolder>("signals", RECMORPH_TEST_DIR);
    dir = temp->Path();
    std::error_code ec;
    fs::create_hard_link(RECMORPH_EXE, dir / "recmorph", ec);
    if (ec) fs::copy_file(RECMORPH_EXE, dir / "recmorph");
    ASSERT_TRUE(testsupport::InstallStandIn(dir, "ClipRemuxer"));
    ASSERT_TRUE(testsupport::WriteStandInScript(dir, "ClipRemuxer", "run-input\n"));
  }
  void TearDown() override {
    if (recmorph) recmorph->End(100ms);
    temp.reset();
  }
  void Recording(const std::string& name, const std::string& content) {
    std::ofstream(dir / name) << content;
  }
  // Starts recmorph --batch with args; standard output and error go to files in the folder.
  void Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(dir / "recmorph").string(), "--batch"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    kernel::StdHandles h;
    h.output = out;
    h.error = err;
    recmorph = kernel::Process::Spawn(argv, h);
    ::close(out);
    ::close(err);
    ASSERT_NE(recmorph, nullptr);
  }
  // A second recmorph --batch beside the first; its standard output goes to the file out2.
  std::unique_ptr<kernel::Process> StartSecond(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(dir / "recmorph").string(), "--batch"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int out = ::open((dir / "out2").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    kernel::StdHandles h;
    h.output = out;
    auto second = kernel::Process::Spawn(argv, h);
    ::close(out);
    return second;
  }
  int PidOf(const std::string& name) {
    int pid = 0;
    EXPECT_TRUE(WaitUntil([&] {
      std::ifstream(dir / (name + ".pid")) >> pid;
      return pid > 0;
    }));
    return pid;
  }
  int Finish() { return recmorph->WaitForExitFor(30s); }
  // Runs recmorph --batch with args to its end as the user nobody (the tests run as root, who may
  // read any folder), output and error to files as Start does. -1 when the test's folder is out of
  // that user's reach; the exit status otherwise.
  int RunAsNobody(const std::vector<std::string>& args) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    fs::permissions(dir, fs::perms::all);
    std::vector<std::string> argv{(dir / "recmorph").string(), "--batch"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
      if (::getuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
        ::_exit(125);
      }
      if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) ::_exit(124);
      ::execv(raw[0], raw.data());
      ::_exit(125);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status) == 124 ? -1 : WEXITSTATUS(status);
  }

  std::unique_ptr<testsupport::TempFolder> temp;
  fs::path dir;
  std::unique_ptr<kernel::Process> recmorph;
};

struct SignalCase {
  const char* label;
  int signal;
  const char* converter;  // "hang" honours SIGTERM, "ignore" ignores it
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.label;
}

class BatchStopSignal : public BatchSignalTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(BatchStopSignal, StopsCleanlyPrintsTheRowsAndExitsWith128PlusTheSignal) {
  const SignalCase& c = GetParam();
  Recording("slow.tqv", c.converter);
  Recording("next.tqv", "ok");
  Start({(dir / "slow.tqv").string(), (dir / "next.tqv").string()});
  const int converter = PidOf("slow.tqv");
  ASSERT_GT(converter, 0);
  ::kill(recmorph->Id(), c.signal);
  EXPECT_EQ(Finish(), 128 + c.signal);
  EXPECT_TRUE(IsProcessGone(converter));
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("转码服务结束..."), std::string::npos) << out;
  EXPECT_NE(out.find("\nslow.tqv\t×\nnext.tqv\t×\n"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir / "next.avi")) << "a further row was started";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchStopSignal,
    testing::Values(SignalCase{"Ctrl-C, converter honours SIGTERM", SIGINT, "hang"},
                    SignalCase{"SIGTERM, converter honours SIGTERM", SIGTERM, "hang"},
                    SignalCase{"SIGTERM, converter ignores SIGTERM", SIGTERM, "ignore"},
                    SignalCase{"SIGHUP, converter ignores SIGTERM", SIGHUP, "ignore"}));

TEST_F(BatchSignalTest, ASecondSignalEndsAtOnceWithTheConverter) {
  // The converter ignores SIGTERM, so the clean stop would take its 2-second grace.
  Recording("slow.tqv", "ignore");
  Start({(dir / "slow.tqv").string()});
  const int converter = PidOf("slow.tqv");
  ASSERT_GT(converter, 0);
  // Two different signals, so that the system cannot merge them into one.
  ::kill(recmorph->Id(), SIGTERM);
  ::kill(recmorph->Id(), SIGINT);
  const int code = Finish();
  EXPECT_TRUE(code == 128 + SIGTERM || code == 128 + SIGINT) << code;
  EXPECT_TRUE(WaitUntil([&] { return IsProcessGone(converter); }));
  // Ended at once: the rows were never printed.
  EXPECT_EQ(ReadFile(dir / "out").find("slow.tqv\t"), std::string::npos);
}

TEST_F(BatchSignalTest, ASecondSignalEndsWhatTheConverterStartedToo) {
  // The converter starts a child of its own, which has no tie to recmorph's end.
  Recording("slow.tqv", "ignore");
  ASSERT_TRUE(testsupport::WriteStandInScript(
      dir, "slow.tqv", "fork " + (dir / "grandchild.pid").string() + "\nrun ignore\n"));
  Start({(dir / "slow.tqv").string()});
  const int converter = PidOf("slow.tqv");
  const int grandchild = PidOf("grandchild");
  ASSERT_GT(converter, 0);
  ASSERT_GT(grandchild, 0);
  ::kill(recmorph->Id(), SIGTERM);
  ::kill(recmorph->Id(), SIGINT);
  const int code = Finish();
  EXPECT_TRUE(code == 128 + SIGTERM || code == 128 + SIGINT) << code;
  EXPECT_TRUE(WaitUntil([&] { return IsProcessGone(converter); }));
  EXPECT_TRUE(WaitUntil([&] { return IsProcessGone(grandchild); }));
  if (!IsProcessGone(grandchild)) ::kill(grandchild, SIGKILL);
}

TEST_F(BatchSignalTest, ASecondBatchLeavesAnOutputThatAnotherIsWriting) {
  Recording("slow.tqv", "hang");
  std::ofstream(dir / "slow.avi") << "earlier";
  Start({(dir / "slow.tqv").string()});
  const int converter = PidOf("slow.tqv");
  ASSERT_GT(converter, 0);

  // The second batch refuses the row and touches none of its files.
  auto second = StartSecond({(dir / "slow.tqv").string()});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->WaitForExitFor(30s), 1);
  const std::string out = ReadFile(dir / "out2");
  EXPECT_NE(out.find("转码任务[slow.tqv]失败(另一个批处理正在写入此输出文件).\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nslow.tqv\t×\n"), std::string::npos) << out;
  EXPECT_EQ(testsupport::StandInCalls(dir).size(), 1u) << "the second batch started a converter";
  EXPECT_EQ(ReadFile(dir / "slow.avi"), "earlier");
  EXPECT_FALSE(IsProcessGone(converter));

  // A kill -9 of the first frees the output: the next batch converts it.
  ::kill(recmorph->Id(), SIGKILL);
  EXPECT_EQ(Finish(), 128 + SIGKILL);
  Recording("slow.tqv", "ok");
  second = StartSecond({(dir / "slow.tqv").string()});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->WaitForExitFor(30s), 0) << ReadFile(dir / "out2");
  EXPECT_EQ(ReadFile(dir / "slow.avi"), "RIFF");
}

TEST_F(BatchSignalTest, ALaterBatchRemovesTheTemporaryFilesOfAKilledConverter) {
  Recording("cam.tqv", "ok");
  std::ofstream(dir / ".cam.avi.k3x9q2.part") << "half an AVI";
  std::ofstream(dir / ".cam.avi.notes") << "someone else's";
  Start({(dir / "cam.tqv").string()});
  EXPECT_EQ(Finish(), 0);
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("转码任务[cam.tqv]已删除遗留的临时文件[.cam.avi.k3x9q2.part].\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(dir / ".cam.avi.k3x9q2.part"));
  EXPECT_TRUE(fs::exists(dir / ".cam.avi.notes"));
  EXPECT_FALSE(fs::exists(dir / ".cam.avi.recmorph-lock"));
}

TEST_F(BatchSignalTest, KillingRecmorphTakesItsConverterWithIt) {
  Recording("slow.tqv", "ignore");
  Start({(dir / "slow.tqv").string()});
  const int converter = PidOf("slow.tqv");
  ASSERT_GT(converter, 0);
  ::kill(recmorph->Id(), SIGKILL);
  EXPECT_EQ(Finish(), 128 + SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return IsProcessGone(converter); }));
}

TEST_F(BatchSignalTest, AFifoIsRefusedWithoutWaitingAndAFolderBringsItsRecordings) {
  ASSERT_EQ(::mkfifo((dir / "live.tqv").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.tqv" / "sub");
  Recording("folder.tqv/sub/inner.tqv", "ok");
  Recording("folder.tqv/a.tqv", "ok");
  Recording("folder.tqv/notes.txt", "ok");
  Recording("next.tqv", "ok");
  Start({(dir / "live.tqv").string(), (dir / "folder.tqv").string(), (dir / "next.tqv").string()});
  EXPECT_EQ(Finish(), 1);  // a refused file counts as not converted
  const std::string err = ReadFile(dir / "err");
  EXPECT_NE(err.find(dir.string() + "/live.tqv: not a regular file, skipped\n"), std::string::npos)
      << err;
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("\na.tqv\t√\ninner.tqv\t√\nnext.tqv\t√\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("live.tqv\t"), std::string::npos) << out;
}

TEST_F(BatchSignalTest, StallTimeoutEndsAConverterThatDoesNothing) {
  Recording("slow.tqv", "hang");
  Recording("next.tqv", "ok");
  Start({"--stall-timeout", "1", (dir / "slow.tqv").string(), (dir / "next.tqv").string()});
  EXPECT_EQ(Finish(), 1);
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("转码任务[slow.tqv]无响应,已停止.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nslow.tqv\t×\nnext.tqv\t√\n"), std::string::npos) << out;
}

TEST_F(BatchSignalTest, StallTimeoutNeedsWholeSeconds) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--stall-timeout"},
                                               {"--stall-timeout", "x", "a.tqv"},
                                               {"--stall-timeout", "-1", "a.tqv"},
                                               {"--stall-timeout=1.5", "a.tqv"}}) {
    Start(args);
    EXPECT_EQ(Finish(), 2);
    EXPECT_EQ(ReadFile(dir / "err"),
              "usage: recmorph --batch [--stall-timeout SECONDS] [--report FILE.csv|FILE.json] "
              "FILE...\n");
  }
}

}  // namespace

// Recorder exports hold the same file names in every day's folder: every one is converted, each
// in a batch of its own, and every one is in the rows and the report.
TEST_F(BatchSignalTest, RecordingsWhoseNamesRepeatAreAllConvertedAndReported) {
  fs::create_directories(dir / "d" / "day1");
  fs::create_directories(dir / "d" / "day2");
  fs::create_directories(dir / "d" / "day3");
  Recording("d/day1/cam01.tqv", "ok");
  Recording("d/day2/cam01.tqv", "ok");
  Recording("d/day2/cam02.tqv", "ok");
  Recording("d/day3/CAM01.tqv", "ok");
  Start({"--report", (dir / "r.csv").string(), (dir / "d").string()});
  EXPECT_EQ(Finish(), 0);
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("\ncam01.tqv\t√\ncam02.tqv\t√\ncam01.tqv\t√\nCAM01.tqv\t√\n"),
            std::string::npos)
      << out;
  for (const char* avi :
       {"d/day1/cam01.avi", "d/day2/cam01.avi", "d/day2/cam02.avi", "d/day3/CAM01.avi"}) {
    EXPECT_EQ(ReadFile(dir / avi), "RIFF") << avi;
  }
  const std::string report = ReadFile(dir / "r.csv");
  for (const char* recording :
       {"/d/day1/cam01.tqv,", "/d/day2/cam01.tqv,", "/d/day2/cam02.tqv,", "/d/day3/CAM01.tqv,"}) {
    EXPECT_NE(report.find(dir.string() + recording), std::string::npos) << recording << report;
  }
  EXPECT_EQ(ReadFile(dir / "err").find("recmorph:"), std::string::npos) << ReadFile(dir / "err");
}

// Two recordings that would write one AVI, in different batches of a run: the second is not
// converted and says whose output it would have taken.
TEST_F(BatchSignalTest, NoAviIsWrittenTwiceAcrossTheBatchesOfARun) {
  struct Case {
    const char* label;
    const char* first;
    const char* second;  // its AVI is the first one's
    const char* secondName;
  };
  const Case cases[] = {
      {"same folder, names differing in case", "cam01.tqv", "cam01.TQV", "cam01.TQV"},
      {"same folder through a link", "real/cam01.tqv", "link/cam01.tqv", "cam01.tqv"},
  };
  fs::create_directories(dir / "real");
  fs::create_directory_symlink("real", dir / "link");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Recording(c.first, "ok");
    Recording(c.second, "ok");
    fs::remove(dir / "err");
    Start({(dir / c.first).string(), (dir / c.second).string()});
    EXPECT_EQ(Finish(), 1);
    const std::string out = ReadFile(dir / "out");
    EXPECT_NE(
        out.find(std::string("转码任务[") + c.secondName + "]失败(输出文件与[cam01.tqv]相同)."),
        std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string("\ncam01.tqv\t√\n") + c.secondName + "\t×\n"), std::string::npos)
        << out;
  }
}

// A path that cannot be read or walked is never passed over in silence: it is named on standard
// error with the reason and in the report as "skipped", and the exit status is 1; everything
// readable is converted.
TEST_F(BatchSignalTest, APathThatCannotBeReadIsNamedReportedAndFailsTheRun) {
  fs::create_directories(dir / "d" / "day1");
  fs::create_directories(dir / "d" / "locked");
  Recording("d/day1/a.tqv", "ok");
  Recording("d/locked/b.tqv", "ok");
  fs::permissions(dir / "d", fs::perms::all);
  fs::permissions(dir / "d" / "day1", fs::perms::all);
  fs::permissions(dir / "d" / "day1" / "a.tqv", fs::perms::all);
  fs::permissions(dir / "d" / "locked", fs::perms::none);
  const std::string missingFolder = (dir / "x").string() + "/";
  const int status = RunAsNobody({"--report", (dir / "r.csv").string(), (dir / "d").string(),
                                  (dir / "missing.tqv").string(), missingFolder});
  fs::permissions(dir / "d" / "locked", fs::perms::owner_all);
  if (status == -1) GTEST_SKIP() << "the user nobody cannot reach " << dir;
  EXPECT_EQ(status, 1);
  const std::string err = ReadFile(dir / "err");
  for (const std::string& line :
       {"recmorph: cannot read " + (dir / "d" / "locked").string() + ": Permission denied\n",
        "recmorph: cannot read " + (dir / "missing.tqv").string() + ": No such file or directory\n",
        "recmorph: cannot read " + missingFolder + ": No such file or directory\n"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << err;
  }
  EXPECT_EQ(err.find("listed already"), std::string::npos) << err;
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("\na.tqv\t√\n"), std::string::npos) << out;
  const std::string report = ReadFile(dir / "r.csv");
  EXPECT_NE(report.find(dir.string() + "/d/locked,"), std::string::npos) << report;
  EXPECT_NE(report.find(",skipped,false,Permission denied\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find(",skipped,false,No such file or directory\r\n"), std::string::npos)
      << report;
}

// A name holding a line feed, a tab and an escape sequence: on standard output its row and its log
// lines stay one line each with those characters escaped, and nothing reaches the terminal as a
// command; the report keeps the exact name.
TEST_F(BatchSignalTest, ControlCharactersInANameAreEscapedOnOutputAndExactInTheReport) {
  const std::string name = "new\nline\t\x1b[2J.tqv";
  Recording(name, "ok");
  Start({"--report", (dir / "r.csv").string(), (dir / name).string()});
  EXPECT_EQ(Finish(), 0);
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("\nnew\\nline\\t\\x1b[2J.tqv\t√\n"), std::string::npos) << out;
  EXPECT_NE(out.find("转码任务[new\\nline\\t\\x1b[2J.tqv]结束.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out.find("new\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("line\t"), std::string::npos) << out;
  const std::string report = ReadFile(dir / "r.csv");
  EXPECT_NE(report.find("\"" + (dir / name).string() + "\""), std::string::npos) << report;
  EXPECT_EQ(ReadFile(dir / "new\nline\t\x1b[2J.avi"), "RIFF");
}
