// The kernel layer's Windows backend: pipe, threads, child processes (command-line quoting,
// standard handles, exit codes, ending, the wait for a child and an event), text conversion with
// UTF-16, OLE strings, files by UTF-8 name, paths and the system figures. The program also serves
// as the child of the process tests (kernel_win32_main.cpp).
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <ctime>

#include "WinTestSupport.h"
#include "kernel/event.h"
#include "kernel/exe_path.h"
#include "kernel/file_delete.h"
#include "kernel/file_identity.h"
#include "kernel/local_time.h"
#include "kernel/memory_status.h"
#include "kernel/ole_string.h"
#include "kernel/path.h"
#include "kernel/pipe.h"
#include "kernel/process.h"
#include "kernel/text_conv.h"
#include "kernel/thread.h"

using namespace std::chrono_literals;

namespace {

// Path of this test executable in narrow form; the process tests start it again with "--child" so
// that it acts as their child.
std::string Self() {
  return kernel::ExecutablePathNarrow();
}

TEST(Pipe, PeekCountsWaitingBytesWithoutTakingThem) {
  auto pipe = kernel::Pipe::Create();
  ASSERT_TRUE(pipe);
  // Starts at 99 so that a Peek which leaves the value untouched fails the first check instead of
  // passing by chance.
  std::size_t available = 99;
  ASSERT_TRUE(pipe->Peek(available));
  EXPECT_EQ(available, 0u);
  ASSERT_EQ(::_write(pipe->WriteFd(), "hello\r\n", 7), 7);
  ASSERT_TRUE(pipe->Peek(available));
  EXPECT_EQ(available, 7u);
  char buf[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(pipe->Read(buf, sizeof buf, got));
  EXPECT_EQ(std::string(buf, got), "hello\r\n");  // binary: no line-end translation
  ASSERT_TRUE(pipe->Peek(available));
  EXPECT_EQ(available, 0u);
}

TEST(Thread, TimedJoinWaitsOnlyUpToItsLimitAndJoinsOnceReleased) {
  // Manual-reset and unsignalled, so the worker stays blocked in Wait until Signal, and the 20 ms
  // TimedJoin must give up and return false.
  kernel::Event release(kernel::Event::ResetPolicy::kManual,
                        kernel::Event::InitialState::kNotSignaled);
  auto t = kernel::Thread::Start("worker", [&] { release.Wait(); });
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->TimedJoin(20ms));
  EXPECT_FALSE(t->HasEnded());
  release.Signal();
  EXPECT_TRUE(t->TimedJoin(10s));
  EXPECT_TRUE(t->HasEnded());
}

TEST(Thread, TerminateStopsAThreadThatNeverReturns) {
  std::atomic<bool> running{false};
  auto t = kernel::Thread::Start("spinner", [&] {
    running = true;
    for (;;) ::Sleep(1);
  });
  ASSERT_TRUE(t);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!running && std::chrono::steady_clock::now() < deadline) ::Sleep(1);
  EXPECT_FALSE(t->TimedJoin(10ms));
  t->Terminate();
  // The test expects HasEnded to be true right after Terminate returns, with no further wait.
  EXPECT_TRUE(t->HasEnded());
}

// Every argument reaches the child as it was given, whatever it holds.
TEST(Process, ArgumentsArriveIntact) {
  // The cases cover spaces, embedded quotes, a trailing backslash, backslashes before a quote, a
  // tab, non-ASCII UTF-8, a drive path and a UNC path; the child's output lines must equal them
  // one for one.
  const std::vector<std::string> args = {
      "plain",         "with space",          "quote\"inside",   "trailing\\",
      "a\\\\b\" c",    "tab\there",           "摄像机 一号.tqv", "C:\\rec dir\\cam01.tqv",
      "end quote\\\"", "\\\\server\\share\\x"};
  std::vector<std::string> argv = {Self(), "--child", "args"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = wintest::Run(argv);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  auto lines = wintest::Lines(r.output);
  EXPECT_EQ(lines, args);
}

TEST(Process, ExitCodesComeBackAsGiven) {
  // 255 and 1000 check that codes above a single byte come back whole.
  for (int code : {0, 1, 2, 7, 255, 1000}) {
    auto child = kernel::Process::Spawn({Self(), "--child", "exit", std::to_string(code)}, {});
    ASSERT_TRUE(child);
    // Both the wait's result and a later GetExitCode must give the same code.
    EXPECT_EQ(child->WaitForExit(), code);
    EXPECT_EQ(child->GetExitCode(), code);
  }
}

TEST(Process, NullStandardHandlesAreTheNulDevice) {
  // The child writes to all three; with no handle at all its writes would fail.
  auto child = kernel::Process::Spawn({Self(), "--child", "write"}, {});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->WaitForExit(), 0);
}

TEST(Process, StandardInputAndOutputAreThePipe) {
  auto in = kernel::Pipe::Create();
  auto out = kernel::Pipe::Create();
  ASSERT_TRUE(in && out);
  // The 18 bytes are written before the spawn, so they already wait in the pipe when the child
  // starts.
  ASSERT_EQ(::_write(in->WriteFd(), "line one\nline two\n", 18), 18);
  auto child =
      kernel::Process::Spawn({Self(), "--child", "echo2"}, {in->ReadFd(), out->WriteFd(), -1});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->WaitForExit(), 0);
  std::size_t available = 0;
  ASSERT_TRUE(out->Peek(available));
  // Only as many bytes as Peek reports are read; if the child wrote nothing the read is skipped, n
  // stays 0 and the comparison fails instead of blocking.
  std::string got(available, '\0');
  std::size_t n = 0;
  if (available > 0) {
    ASSERT_TRUE(out->Read(got.data(), got.size(), n));
  }
  // The expected text has "\r\n" where the input had "\n".
  EXPECT_EQ(got.substr(0, n), "line one\r\nline two\r\n");
}

TEST(Process, TerminateEndsARunningChildOnce) {
  auto child = kernel::Process::Spawn({Self(), "--child", "hang"}, {});
  ASSERT_TRUE(child);
  // Straight after the spawn the child is still running, so the exit code is the still-active
  // value.
  EXPECT_EQ(child->GetExitCode(), kernel::kStillActive);
  EXPECT_TRUE(child->Terminate());
  // The test expects 137, that is 128 plus 9, from a child ended by Terminate.
  EXPECT_EQ(child->WaitForExit(), 128 + 9);
  // A second Terminate on a child that has already ended returns false.
  EXPECT_FALSE(child->Terminate());
}

TEST(Process, MissingProgramIsNotStarted) {
  int error = 0;
  // The optional third argument receives the error; a missing program yields an empty result and
  // ENOENT.
  auto child = kernel::Process::Spawn({"C:\\no such folder\\nothing.exe"}, {}, &error);
  EXPECT_FALSE(child);
  EXPECT_EQ(error, ENOENT);
}

TEST(Process, WaitForProcessAndEventConsumesTheSignalOnlyWithTheChildsEnd) {
  // Auto-reset and signalled before the child (sleeping 200 ms) ends: the wait must not return on
  // the event alone, it must return only after the exit, and it must leave the event consumed.
  kernel::Event done(kernel::Event::ResetPolicy::kAutomatic,
                     kernel::Event::InitialState::kNotSignaled);
  auto child = kernel::Process::Spawn({Self(), "--child", "sleep", "200"}, {});
  ASSERT_TRUE(child);
  done.Signal();
  kernel::WaitForProcessAndEvent(*child, done);
  EXPECT_EQ(child->GetExitCode(), 0);
  EXPECT_FALSE(done.IsSignaled());
}

struct RoundTrip {
  std::wstring wide;
  std::string utf8;
};

TEST(TextConv, Utf16RoundTripsThroughUtf8) {
  const RoundTrip table[] = {
      {L"", ""},
      {L"cam01.tqv", "cam01.tqv"},
      {L"摄像机 一号.tqv", "\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA \xE4\xB8\x80\xE5\x8F\xB7.tqv"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // one character outside the BMP: a surrogate pair
  };
  for (const auto& row : table) {
    EXPECT_EQ(kernel::WideToNarrow(row.wide).value_or("<none>"), row.utf8);
    EXPECT_EQ(kernel::NarrowToWide(row.utf8), row.wide);
  }
}

TEST(TextConv, InvalidInputIsReplacedOrRefused) {
  // A lone high surrogate before 'z': the strict conversion refuses it, while the lossy one puts
  // U+FFFD (EF BF BD in UTF-8) in its place.
  const std::wstring lone = L"a\xD800z";
  EXPECT_FALSE(kernel::WideToNarrow(lone).has_value());
  EXPECT_EQ(kernel::WideToNarrowLossy(lone), "a\xEF\xBF\xBDz");
  // The byte 0xFF never occurs in valid UTF-8, so it must decode to U+FFFD.
  const std::wstring decoded = kernel::NarrowToWide("a\xFFz");
  EXPECT_EQ(decoded, L"a\xFFFDz");
}

TEST(OleString, KeepsLengthAndEmbeddedZerosAndZeroFills) {
  const wchar_t text[] = L"ab\0cd";
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(std::wstring(s, 5), std::wstring(text, 5));
  // One terminator is expected past the counted length, even with a zero inside the text.
  EXPECT_EQ(s[5], L'\0');
  SysFreeString(s);
  // With no source text, the four characters must all be zero.
  BSTR zeros = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(std::wstring(zeros, 4), std::wstring(4, L'\0'));
  SysFreeString(zeros);
  // Freeing null must do nothing, and its length must read as 0.
  SysFreeString(nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Files, DeleteAndIdentityWorkOnCjkNames) {
  wintest::TempDir dir;
  const auto a = dir.path() / L"录像 一.tqv";
  const auto b = dir.path() / L"录像 二.tqv";
  wintest::WriteFile(a, "a");
  wintest::WriteFile(b, "b");
  EXPECT_TRUE(kernel::IsSameFile(wintest::Utf8(a), wintest::Utf8(a)));
  // A different spelling with "/./" and a forward slash must still name the same file, so the
  // comparison is by identity, not by string.
  EXPECT_TRUE(kernel::IsSameFile(wintest::Utf8(a), dir.utf8() + "/./录像 一.tqv"));
  EXPECT_FALSE(kernel::IsSameFile(wintest::Utf8(a), wintest::Utf8(b)));
  EXPECT_TRUE(kernel::DeleteFileNarrow(wintest::Utf8(a)));
  EXPECT_FALSE(std::filesystem::exists(a));
  // Deleting a file that is already gone returns false, and a comparison with a missing file is
  // false.
  EXPECT_FALSE(kernel::DeleteFileNarrow(wintest::Utf8(a)));
  EXPECT_FALSE(kernel::IsSameFile(wintest::Utf8(a), wintest::Utf8(b)));
  EXPECT_TRUE(kernel::DeleteFileWide(b.wstring()));
}

TEST(Path, ProgramsEndInExeAndPathsBecomeAbsolute) {
  // The ".exe" suffix is added and the parts are joined with a backslash; FindProgram is expected
  // to give the same joined name.
  EXPECT_EQ(kernel::ProgramPathIn(L"C:\\tools", L"ffmpeg"), L"C:\\tools\\ffmpeg.exe");
  EXPECT_EQ(kernel::FindProgram(L"C:\\tools", L"ClipRemuxer"), L"C:\\tools\\ClipRemuxer.exe");
  wchar_t cwd[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
  std::wstring expected = cwd;
  // The current directory comes without a trailing backslash except at a drive root such as "C:\",
  // so one is added only when missing.
  if (expected.back() != L'\\') expected += L'\\';
  // The ".." step is resolved and forward slashes become backslashes.
  EXPECT_EQ(kernel::AbsolutePath("rec/../cam 01.tqv"), expected + L"cam 01.tqv");
  EXPECT_EQ(kernel::AbsolutePath("D:/rec/cam.tqv"), L"D:\\rec\\cam.tqv");
}

TEST(SystemInfo, ExecutableTimeAndMemoryAreThisMachines) {
  const std::wstring exe = kernel::ExecutablePath();
  ASSERT_GE(exe.size(), 4u);
  EXPECT_EQ(exe.substr(exe.size() - 4), L".exe");
  EXPECT_NE(exe.find(L'\\'), std::wstring::npos);

  // Taken before the wall clock, so the wall clock may not be earlier; up to 5 s of delay is
  // allowed.
  const std::time_t before = std::time(nullptr);
  const kernel::LocalTime t = kernel::GetLocalTime();
  const std::int64_t wall = kernel::WallClockSeconds();
  EXPECT_GE(wall, before);
  EXPECT_LE(wall, before + 5);
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.milliseconds >= 0 && t.milliseconds <= 999);

  kernel::MemoryStatus m;
  ASSERT_TRUE(kernel::GetMemoryStatus(m));
  EXPECT_GT(m.totalPhys, 0u);
  EXPECT_LE(m.availPhys, m.totalPhys);
  EXPECT_LE(m.memoryLoad, 100u);
}

}  // namespace
