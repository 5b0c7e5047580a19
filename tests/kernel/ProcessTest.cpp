#include "kernel/process.h"
#include "tests/ProcessGone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

#include "kernel/exe_path.h"
#include "kernel/pipe.h"

using namespace std::chrono_literals;

namespace {

std::vector<std::string> ChildArgs(const std::vector<std::string>& rest) {
  std::vector<std::string> argv{kernel::ExecutablePathNarrow(), "--child"};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

// Everything the read end holds until every write end is closed.
std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// A child started with its standard output on a fresh pipe; the pipe's write end is closed in this
// process once the child has it, so that reading ends with the child.
struct Captured {
  std::unique_ptr<kernel::Process> process;
  std::string output;
};

Captured RunCaptured(const std::vector<std::string>& argv) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  kernel::StdHandles h;
  h.output = fds[1];
  Captured c;
  c.process = kernel::Process::Spawn(argv, h);
  ::close(fds[1]);
  c.output = ReadAll(fds[0]);
  ::close(fds[0]);
  return c;
}

struct ExitCase {
  std::vector<std::string> args;
  int code;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class ProcessExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ProcessExit, ExitCodeIsTheStatusOr128PlusTheSignal) {
  auto p = kernel::Process::Spawn(ChildArgs(GetParam().args), {});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->WaitForExit(), GetParam().code);
  EXPECT_EQ(p->GetExitCode(), GetParam().code);
  EXPECT_FALSE(p->Terminate());
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessExit,
                         ::testing::Values(ExitCase{{"exit", "0"}, 0}, ExitCase{{"exit", "3"}, 3},
                                           ExitCase{{"signal", "15"}, 128 + SIGTERM},
                                           ExitCase{{"signal", "9"}, 128 + SIGKILL}));

TEST(Process, ArgumentsArriveIntactWithoutAShell) {
  const std::vector<std::string> tricky{"a \"quoted\" name.tqv", "  spaces  ", "录像 01.tqv",
                                        "$(echo no)", "*"};
  std::vector<std::string> argv = ChildArgs({"args"});
  argv.insert(argv.end(), tricky.begin(), tricky.end());
  auto c = RunCaptured(argv);
  ASSERT_NE(c.process, nullptr);
  EXPECT_EQ(c.process->WaitForExit(), 0);
  std::string expected;
  for (const auto& a : tricky) expected += a + "\n";
  EXPECT_EQ(c.output, expected);
}

TEST(Process, ChildGetsOnlyItsThreeStandardHandles) {
  // A descriptor opened without close-on-exec must not leak into the child either.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  auto c = RunCaptured(ChildArgs({"fds"}));
  ::close(leaky);
  ASSERT_NE(c.process, nullptr);
  EXPECT_EQ(c.process->WaitForExit(), 0);
  EXPECT_EQ(c.output, "0\n1\n2\n");
}

TEST(Process, NullStandardHandlesAreDevNull) {
  // With /dev/null as input, "cat" sees the end of data at once and exits 0.
  auto p = kernel::Process::Spawn(ChildArgs({"cat"}), {});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->WaitForExit(), 0);
}

TEST(Process, MissingProgramFailsToStart) {
  int error = 0;
  auto p = kernel::Process::Spawn({"/nonexistent/ClipRemuxer", "a", "b"}, {}, &error);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST(Process, TerminateEndsARunningChild) {
  auto in = kernel::Pipe::Create();
  ASSERT_NE(in, nullptr);
  kernel::StdHandles h;
  h.input = in->ReadFd();  // the child blocks reading; the write end stays open here
  auto p = kernel::Process::Spawn(ChildArgs({"cat"}), h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetExitCode(), kernel::kStillActive);
  EXPECT_TRUE(p->Terminate());
  EXPECT_EQ(p->WaitForExit(), 128 + SIGKILL);
  EXPECT_FALSE(p->Terminate());
}

// A child whose standard input and output are pipes held here: in (write end) and out (read end).
struct Piped {
  std::unique_ptr<kernel::Process> process;
  int in = -1;
  int out = -1;
  ~Piped() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
  }
};

std::unique_ptr<Piped> RunPiped(const std::vector<std::string>& argv) {
  int in[2];
  int out[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  kernel::StdHandles h;
  h.input = in[0];
  h.output = out[1];
  auto p = std::make_unique<Piped>();
  p->process = kernel::Process::Spawn(argv, h);
  ::close(in[0]);
  ::close(out[1]);
  p->in = in[1];
  p->out = out[0];
  return p;
}

// The first line the child writes (or its first byte, for a child that writes no line feed).
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1) {
    line += c;
    if (c == '\n' || line == "r") break;
  }
  return line;
}

bool WaitUntil(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(Process, WaitForExitForAnswersStillActiveAfterItsLimitAndWakesAtTheEnd) {
  auto c = RunPiped(ChildArgs({"cat"}));
  ASSERT_NE(c->process, nullptr);
  EXPECT_EQ(c->process->WaitForExitFor(10ms), kernel::kStillActive);
  ::close(std::exchange(c->in, -1));  // end of data: cat exits 0
  EXPECT_EQ(c->process->WaitForExitFor(20s), 0);
}

struct EndCase {
  const char* label;
  const char* command;
  bool waitForReady;  // the child says "r" once it ignores SIGTERM
  int code;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.label;
}

class ProcessEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProcessEnd, RequestFirstThenKillAfterTheGrace) {
  const EndCase& e = GetParam();
  auto c = RunPiped(ChildArgs({e.command}));
  ASSERT_NE(c->process, nullptr);
  if (e.waitForReady) {
    ASSERT_EQ(ReadLine(c->out), "r");
  }
  EXPECT_EQ(c->process->End(100ms), e.code);
  EXPECT_FALSE(c->process->RequestEnd());
  EXPECT_FALSE(c->process->Terminate());
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessEnd,
                         ::testing::Values(EndCase{"honours SIGTERM", "cat", false, 128 + SIGTERM},
                                           EndCase{"ignores SIGTERM", "ignore-term", true,
                                                   128 + SIGKILL}));

TEST(Process, ChildLeadsAGroupOfItsOwn) {
  auto c = RunCaptured(ChildArgs({"group"}));
  ASSERT_NE(c.process, nullptr);
  EXPECT_EQ(c.process->WaitForExit(), 0);
  std::istringstream in(c.output);
  int pid = 0;
  int group = 0;
  in >> pid >> group;
  EXPECT_EQ(pid, c.process->Id());
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, ::getpgid(0));
}

TEST(Process, ChildEndsWhenItsParentIsKilled) {
  // A middle process starts a grandchild that ignores SIGTERM; killing the middle one must take
  // the grandchild with it.
  auto middle = RunPiped(ChildArgs({"spawn", "ignore-term"}));
  ASSERT_NE(middle->process, nullptr);
  const std::string line = ReadLine(middle->out);
  const pid_t grandchild = std::atoi(line.c_str());
  ASSERT_GT(grandchild, 0) << line;
  EXPECT_FALSE(IsProcessGone(grandchild));
  ::kill(middle->process->Id(), SIGKILL);
  EXPECT_EQ(middle->process->WaitForExit(), 128 + SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return IsProcessGone(grandchild); }));
}

TEST(Process, CpuTimeGrowsWhileTheChildWorks) {
  auto c = RunPiped(ChildArgs({"spin"}));
  ASSERT_NE(c->process, nullptr);
  const auto first = c->process->CpuTime();
  ASSERT_GE(first.count(), 0);
  EXPECT_TRUE(WaitUntil([&] { return c->process->CpuTime() > first; }));
  ASSERT_EQ(::write(c->in, "x", 1), 1);
  EXPECT_EQ(c->process->WaitForExit(), 0);
  EXPECT_LT(c->process->CpuTime().count(), 0);  // reaped: nothing to read
}

TEST(Process, ConcurrentQueriesReapOnce) {
  auto p = kernel::Process::Spawn(ChildArgs({"exit", "7"}), {});
  ASSERT_NE(p, nullptr);
  std::thread poller([&] {
    while (p->GetExitCode() == kernel::kStillActive) std::this_thread::yield();
  });
  EXPECT_EQ(p->WaitForExit(), 7);
  poller.join();
  EXPECT_EQ(p->GetExitCode(), 7);
}

}  // namespace
