// The output lock between processes, and the removal of temporary files a killed converter left.
// The holders are real processes (this program run as "--child hold-lock" / "hold-part"), ended
// with SIGKILL as a kill -9 would.
#include "kernel/output_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/exe_path.h"
#include "kernel/process.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

// A child of this program that runs one hold-* command and says "r" once it holds.
struct Holder {
  std::unique_ptr<kernel::Process> process;
  int out = -1;
  char said = 0;

  Holder(const std::string& command, const std::string& path) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    kernel::StdHandles h;
    h.output = fds[1];
    process = kernel::Process::Spawn({kernel::ExecutablePathNarrow(), "--child", command, path}, h);
    ::close(fds[1]);
    out = fds[0];
    if (::read(out, &said, 1) != 1) said = 0;
  }
  ~Holder() {
    if (process) {
      process->Terminate();
      process->WaitForExit();
    }
    ::close(out);
  }
  // kill -9, and the wait for its end.
  void Kill() {
    ::kill(process->Id(), SIGKILL);
    EXPECT_EQ(process->WaitForExit(), 128 + SIGKILL);
  }
};

class OutputLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rm-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_output = m_folder + "/cam 01.avi";
  }
  void TearDown() override {
    // Whatever a failed case left.
    std::string command = "rm -rf '" + m_folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string m_folder;
  std::string m_output;
};

TEST_F(OutputLockTest, OneHolderAtATimeWithinAndBetweenProcesses) {
  kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kFailed;
  {
    auto first = kernel::OutputLock::Take(m_output, &outcome);
    ASSERT_EQ(outcome, kernel::OutputLock::Outcome::kTaken);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Exists(m_folder + "/.cam 01.avi.recmorph-lock"));
    // A second taker in this process, and one in another process, are both refused.
    EXPECT_EQ(kernel::OutputLock::Take(m_output, &outcome), nullptr);
    EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kHeld);
    Holder other("hold-lock", m_output);
    EXPECT_EQ(other.said, 'h');
  }
  // Released: the lock file is gone and the next taker gets the lock.
  EXPECT_FALSE(Exists(m_folder + "/.cam 01.avi.recmorph-lock"));
  EXPECT_NE(kernel::OutputLock::Take(m_output, &outcome), nullptr);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kTaken);
}

TEST_F(OutputLockTest, AKilledHolderFreesTheLock) {
  Holder holder("hold-lock", m_output);
  ASSERT_EQ(holder.said, 'r');
  kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kFailed;
  EXPECT_EQ(kernel::OutputLock::Take(m_output, &outcome), nullptr);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kHeld);
  holder.Kill();
  // The killed holder's lock file is still there; it is taken over.
  EXPECT_TRUE(Exists(kernel::OutputLock::LockPathFor(m_output)));
  EXPECT_NE(kernel::OutputLock::Take(m_output, &outcome), nullptr);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kTaken);
}

TEST_F(OutputLockTest, ALongOutputNameHasALockOfItsOwn) {
  // 80 three-byte characters: the lock file's name would not fit unshortened.
  std::string stem;
  for (int i = 0; i < 80; ++i) stem += "录";
  const std::string a = m_folder + "/" + stem + "一.avi";
  const std::string b = m_folder + "/" + stem + "二.avi";
  kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kFailed;
  auto lockA = kernel::OutputLock::Take(a, &outcome);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kTaken);
  auto lockB = kernel::OutputLock::Take(b, &outcome);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kTaken);
  EXPECT_EQ(kernel::OutputLock::Take(a, &outcome), nullptr);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kHeld);
  EXPECT_LE(kernel::OutputLock::LockPathFor(a).size() - m_folder.size() - 1, 255u);
}

TEST_F(OutputLockTest, AFolderNobodyMayWriteToGivesNoLock) {
  kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kTaken;
  EXPECT_EQ(kernel::OutputLock::Take(m_folder + "/missing/x.avi", &outcome), nullptr);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kFailed);
}

TEST_F(OutputLockTest, OnlyTemporariesNoLiveProcessHoldsAreRemoved) {
  const std::string abandoned = m_folder + "/.cam 01.avi.a1b2c3.part";
  const std::string held = m_folder + "/.cam 01.avi.zzzzzz.part";
  const std::string otherOutput = m_folder + "/.cam 01.av.a1b2c3.part";
  const std::string notTemporary = m_folder + "/cam 01.avi.a1b2c3.part";
  Touch(abandoned);
  Touch(otherOutput);
  Touch(notTemporary);
  ASSERT_EQ(::mkdir((m_folder + "/.cam 01.avi.folder.part").c_str(), 0700), 0);
  Holder writer("hold-part", held);
  ASSERT_EQ(writer.said, 'r');

  EXPECT_EQ(kernel::RemoveAbandonedTemporaries(m_output),
            std::vector<std::string>{".cam 01.avi.a1b2c3.part"});
  EXPECT_FALSE(Exists(abandoned));
  EXPECT_TRUE(Exists(held));
  EXPECT_TRUE(Exists(otherOutput));
  EXPECT_TRUE(Exists(notTemporary));
  EXPECT_TRUE(Exists(m_folder + "/.cam 01.avi.folder.part"));

  // Once its writer is killed, nobody holds it any more.
  writer.Kill();
  EXPECT_EQ(kernel::RemoveAbandonedTemporaries(m_output),
            std::vector<std::string>{".cam 01.avi.zzzzzz.part"});
  EXPECT_FALSE(Exists(held));
}

struct NameCase {
  const char* name;
  const char* output;
  bool temporary;
};

TEST(TemporaryName, MatchesOnlyTheConvertersNamesForThatOutput) {
  const std::string longName = std::string(250, 'x') + ".avi";  // shortened by the converter
  const std::string shortened = "." + longName.substr(0, 242) + ".ab12cd.part";
  const NameCase cases[] = {
      {".cam.avi.ab12cd.part", "cam.avi", true},    {".cam.avi.ab12cd.part", "cam.av", false},
      {".cam.a.ab12cd.part", "cam.avi", false},  // another output's, not a shortened name
      {".cam.avi.ab12c.part", "cam.avi", false},    {".cam.avi.ab12cd.prt", "cam.avi", false},
      {"cam.avi.ab12cd.part", "cam.avi", false},    {".cam.avi-ab12cd.part", "cam.avi", false},
      {".cam.avi.recmorph-lock", "cam.avi", false}, {".cam.avi.recmorph-keep", "cam.avi", false},
      {shortened.c_str(), longName.c_str(), true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(kernel::IsTemporaryNameOf(c.name, c.output), c.temporary)
        << c.name << " / " << c.output;
  }
}

}  // namespace
