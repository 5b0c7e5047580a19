/*
 * Checks the kernel Pipe and Thread wrappers against the system itself. The pipe is written
 * through its raw descriptor and read back through Peek and Read, and fcntl reads its descriptor
 * flags. Each thread body reports through shared variables that the test reads after joining,
 * timing out or terminating it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "kernel/pipe.h"
#include "kernel/thread.h"

using namespace std::chrono_literals;

namespace {

TEST(Pipe, PeekCountsWaitingBytesWithoutTakingThem) {
  auto pipe = kernel::Pipe::Create();
  ASSERT_NE(pipe, nullptr);
  // The value starts at 99 so that the check below shows Peek overwrote it with 0.
  std::size_t available = 99;
  ASSERT_TRUE(pipe->Peek(available));
  EXPECT_EQ(available, 0u);
  ASSERT_EQ(::write(pipe->WriteFd(), "abc\n", 4), 4);
  ASSERT_TRUE(pipe->Peek(available));
  EXPECT_EQ(available, 4u);
  char buf[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(pipe->Read(buf, sizeof buf, got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buf, got), "abc\n");
  ASSERT_TRUE(pipe->Peek(available));
  EXPECT_EQ(available, 0u);
}

TEST(Pipe, BothEndsAreCloseOnExec) {
  auto pipe = kernel::Pipe::Create();
  ASSERT_NE(pipe, nullptr);
  EXPECT_TRUE(::fcntl(pipe->ReadFd(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(pipe->WriteFd(), F_GETFD) & FD_CLOEXEC);
}

TEST(Thread, CarriesItsName) {
  std::string seen;
  auto t = kernel::Thread::Start("reader", [&] {
    // Linux thread names hold at most 15 characters plus the terminating zero, so 16 bytes fit any
    // name.
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    seen = name;
  });
  ASSERT_NE(t, nullptr);
  t->Join();
  EXPECT_EQ(seen, "reader");
}

TEST(Thread, TimedJoinWaitsOnlyUpToItsLimit) {
  std::atomic<bool> release{false};
  auto t = kernel::Thread::Start("watchdog", [&] {
    while (!release) std::this_thread::sleep_for(1ms);
  });
  ASSERT_NE(t, nullptr);
  // The body loops until release is set, so a 5 ms join must time out and leave the thread
  // running.
  EXPECT_FALSE(t->TimedJoin(5ms));
  EXPECT_FALSE(t->HasEnded());
  release = true;
  EXPECT_TRUE(t->TimedJoin(10s));
  EXPECT_TRUE(t->HasEnded());
}

TEST(Thread, TerminateStopsAThreadThatIgnoresEveryRequest) {
  std::atomic<bool> started{false};
  auto t = kernel::Thread::Start("stubborn", [&] {
    started = true;
    for (;;) ::usleep(1000);  // a cancellation point on every pass
  });
  ASSERT_NE(t, nullptr);
  while (!started) std::this_thread::yield();
  EXPECT_FALSE(t->TimedJoin(1ms));
  t->Terminate();
  // HasEnded is checked with no join in between, so Terminate must not return before the thread
  // has stopped.
  EXPECT_TRUE(t->HasEnded());
}

}  // namespace
