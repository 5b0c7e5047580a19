// The kernel layer's Windows backend: pipe, threads, child processes (command-line quoting,
// standard handles, exit codes, ending the child's job, waits with a limit, processor time), text
// conversion with UTF-16 and undecodable bytes, OLE strings, files by UTF-8 name (deleting,
// renaming, kinds), paths, the system figures and a Ctrl-C passed on by the console launcher. The
// program also serves as the child of the process tests (KernelWin32Main.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "SparseRecording.h"
#include "WinTestSupport.h"
#include "kernel/console_launcher.h"
#include "kernel/event.h"
#include "kernel/exe_path.h"
#include "kernel/file_delete.h"
#include "kernel/file_identity.h"
#include "kernel/file_kind.h"
#include "kernel/file_move.h"
#include "kernel/file_read.h"
#include "kernel/file_status.h"
#include "kernel/local_time.h"
#include "kernel/memory_status.h"
#include "kernel/ole_string.h"
#include "kernel/output_lock.h"
#include "kernel/path.h"
#include "kernel/pipe.h"
#include "kernel/process.h"
#include "kernel/sha256.h"
#include "kernel/stop_signals.h"
#include "kernel/text_conv.h"
#include "kernel/thread.h"

using namespace std::chrono_literals;

namespace {

// Returns the narrow path of this test program. Tests put it first with "--child" so that each
// spawned child runs one of the child commands instead of the tests.
std::string Self() {
  return kernel::ExecutablePathNarrow();
}

// Peek reports the bytes waiting without taking them. A new pipe gives 0, writing "hello\r\n"
// gives 7, and after Read it is 0 again. The start value 99 shows that Peek writes the zero itself
// and does not just leave the variable alone.
TEST(Pipe, PeekCountsWaitingBytesWithoutTakingThem) {
  auto pipe = kernel::Pipe::Create();
  ASSERT_TRUE(pipe);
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

// The manual-reset event keeps the worker blocked, so the 20 ms TimedJoin must time out while the
// thread is still alive. After Signal, the 10 s join succeeds and HasEnded agrees.
TEST(Thread, TimedJoinWaitsOnlyUpToItsLimitAndJoinsOnceReleased) {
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
  // Waiting for the flag, for up to 10 s, ensures the thread is inside its endless loop before
  // Terminate, so a running thread is ended rather than one not yet started.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!running && std::chrono::steady_clock::now() < deadline) ::Sleep(1);
  EXPECT_FALSE(t->TimedJoin(10ms));
  t->Terminate();
  // HasEnded must already be true when Terminate returns, with no join in between.
  EXPECT_TRUE(t->HasEnded());
}

// Every argument reaches the child as it was given, whatever it holds.
TEST(Process, ArgumentsArriveIntact) {
  // Each entry hits a Windows command-line quoting case: embedded quotes, a trailing backslash,
  // backslashes before a quote, a tab, CJK text and a UNC path. Backslashes act as escapes only
  // when a quote follows them.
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
  // The child prints each argument on its own line, so the lines must equal the list element for
  // element.
  EXPECT_EQ(lines, args);
}

TEST(Process, ExitCodesComeBackAsGiven) {
  // 1000 does not fit in one byte, and it must come back unchanged from both WaitForExit and
  // GetExitCode.
  for (int code : {0, 1, 2, 7, 255, 1000}) {
    auto child = kernel::Process::Spawn({Self(), "--child", "exit", std::to_string(code)}, {});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->WaitForExit(), code);
    EXPECT_EQ(child->GetExitCode(), code);
  }
}

TEST(Process, NullStandardHandlesAreTheNulDevice) {
  // The child writes to all three; with no handle at all its writes would fail.
  auto child = kernel::Process::Spawn({Self(), "--child", "write"}, {});
  ASSERT_TRUE(child);
  // Exit 0 means every fputs and fflush in the "write" child succeeded; the child returns 1
  // otherwise.
  EXPECT_EQ(child->WaitForExit(), 0);
}

TEST(Process, StandardInputAndOutputAreThePipe) {
  auto in = kernel::Pipe::Create();
  auto out = kernel::Pipe::Create();
  ASSERT_TRUE(in && out);
  // Both lines, 18 bytes, are queued in the pipe before the child starts.
  ASSERT_EQ(::_write(in->WriteFd(), "line one\nline two\n", 18), 18);
  // The triple gives standard input, output and error in that order, with -1 where none is given.
  auto child =
      kernel::Process::Spawn({Self(), "--child", "echo2"}, {in->ReadFd(), out->WriteFd(), -1});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->WaitForExit(), 0);
  std::size_t available = 0;
  // The child has exited, so everything it wrote is already in the pipe and one Read of the peeked
  // size takes it all.
  ASSERT_TRUE(out->Peek(available));
  std::string got(available, '\0');
  std::size_t n = 0;
  if (available > 0) {
    ASSERT_TRUE(out->Read(got.data(), got.size(), n));
  }
  // The child's stdout is in CRT text mode, so each "\n" it echoes arrives as "\r\n": 18 bytes go
  // in and 20 come out.
  EXPECT_EQ(got.substr(0, n), "line one\r\nline two\r\n");
}

TEST(Process, TerminateEndsARunningChildOnce) {
  auto child = kernel::Process::Spawn({Self(), "--child", "hang"}, {});
  ASSERT_TRUE(child);
  // While the child runs, GetExitCode answers kStillActive instead of a code.
  EXPECT_EQ(child->GetExitCode(), kernel::kStillActive);
  EXPECT_TRUE(child->Terminate());
  // A terminated child reports 128 + 9, the status a POSIX shell gives a process ended by SIGKILL.
  EXPECT_EQ(child->WaitForExit(), 128 + 9);
  // A second Terminate fails because the child has already ended.
  EXPECT_FALSE(child->Terminate());
}

TEST(Process, MissingProgramIsNotStarted) {
  int error = 0;
  // The folder does not exist, so Spawn returns nothing and stores ENOENT through its optional
  // third argument.
  auto child = kernel::Process::Spawn({"C:\\no such folder\\nothing.exe"}, {}, &error);
  EXPECT_FALSE(child);
  EXPECT_EQ(error, ENOENT);
}

TEST(Process, WaitWithALimitAndThePoliteEndAndProcessorTime) {
  auto child = kernel::Process::Spawn({Self(), "--child", "spin"}, {});
  ASSERT_TRUE(child);
  // A limited wait on a running child returns kStillActive instead of blocking.
  EXPECT_EQ(child->WaitForExitFor(20ms), kernel::kStillActive);
  // A spinning child's processor time grows; the deadline only bounds a broken clock.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Each WaitForExitFor(10ms) also serves as a 10 ms pause between CpuTime checks.
  while (child->CpuTime() <= 0ns && std::chrono::steady_clock::now() < deadline) {
    child->WaitForExitFor(10ms);
  }
  EXPECT_GT(child->CpuTime(), 0ns);
  EXPECT_TRUE(child->RequestEnd());
  // RequestEnd is the polite end, and it yields 128 + 15, the SIGTERM status, unlike Terminate's
  // 128 + 9.
  EXPECT_EQ(child->WaitForExitFor(30s), 128 + 15);
  // A second RequestEnd fails once the child is gone, and CpuTime then answers -1 ns.
  EXPECT_FALSE(child->RequestEnd());
  EXPECT_EQ(child->CpuTime(), -1ns);
  // End on a child that has already exited returns the same recorded code, 143.
  EXPECT_EQ(child->End(1s), 128 + 15);
}

// A "--child holder" process started without a job of ours, and the id of the child it started.
struct Holder {
  // Filled by CreateProcessW. Its thread handle is closed at once and its process handle at the
  // end of the test.
  PROCESS_INFORMATION pi{};
  // Process id printed by the holder; it stays 0 until the holder's line is read.
  DWORD grandchild = 0;
};

// The holder is started with CreateProcessW directly, outside any job that kernel::Process
// creates, so the only job in play is the one its own Spawn gives the grandchild.
TEST(Process, TheChildsJobEndsWithItsHolder) {
  auto pipe = kernel::Pipe::Create();
  ASSERT_TRUE(pipe);
  // The descriptor is turned into its Win32 handle and made inheritable, because CreateProcessW
  // with bInheritHandles TRUE passes on only inheritable handles.
  HANDLE write = reinterpret_cast<HANDLE>(::_get_osfhandle(pipe->WriteFd()));
  ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  // The path is quoted because it may contain spaces.
  std::wstring line = L"\"" + kernel::ExecutablePath() + L"\" --child holder";
  Holder holder;
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &holder.pi));
  ::CloseHandle(holder.pi.hThread);
  // The holder's first line is the grandchild's id. It is read one byte at a time up to the
  // newline, so nothing past that line is consumed.
  std::string text;
  char c = 0;
  std::size_t got = 0;
  while (text.find('\n') == std::string::npos && pipe->Read(&c, 1, got) && got == 1) text += c;
  // strtoul yields 0 when no digits arrived, for example when the holder exited with 95 after a
  // failed Spawn, and the assertion below catches that.
  holder.grandchild = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
  ASSERT_NE(holder.grandchild, 0u) << text;
  HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, holder.grandchild);
  ASSERT_NE(grandchild, nullptr);
  // A zero-length wait that times out shows the grandchild is alive before its holder ends.
  EXPECT_EQ(::WaitForSingleObject(grandchild, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // The holder ends without running any code of its own; its child must end with it.
  ::TerminateProcess(holder.pi.hProcess, 1);
  ::WaitForSingleObject(holder.pi.hProcess, INFINITE);
  // The grandchild must end within 30 s after its holder is killed, even though no code in the
  // holder ran to stop it.
  EXPECT_EQ(::WaitForSingleObject(grandchild, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  ::CloseHandle(grandchild);
  ::CloseHandle(holder.pi.hProcess);
}

// One UTF-16 string paired with its expected narrow bytes; conversion must work both ways between
// them.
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
  // 0xD800 is a high surrogate with no low half, so this text has no valid UTF-8 form.
  const std::wstring lone = L"a\xD800z";
  // The strict conversion refuses it. The lossy one puts U+FFFD in its place and keeps "a" and
  // "z".
  EXPECT_FALSE(kernel::WideToNarrow(lone).has_value());
  EXPECT_EQ(kernel::WideToNarrowLossy(lone), "a\xEF\xBF\xBDz");
}

// A byte that is not valid UTF-8 becomes 0xDC00 plus the byte, so 0xFF becomes U+DCFF. The strict
// conversion back restores the exact byte, so names in other encodings survive the round trip.
TEST(TextConv, UndecodableBytesAreCarriedAndComeBackExactly) {
  struct Row {
    std::string narrow;
    std::wstring wide;
  };
  const Row table[] = {
      {"a\xFFz", L"a\xDCFFz"},
      {"\xC9\xE3\xCF\xF1.tqv", L"\xDCC9\xDCE3\xDCCF\xDCF1.tqv"},  // GBK bytes
      {"\xF0\x9F\x98\x80\xFF", L"\xD83D\xDE00\xDCFF"},            // a pair, then a lone byte
      {"\xE6\x91", L"\xDCE6\xDC91"},                              // a cut-off sequence
      {"\xC0\xAF", L"\xDCC0\xDCAF"},                              // an overlong form
  };
  for (const auto& row : table) {
    EXPECT_EQ(kernel::NarrowToWide(row.narrow), row.wide) << row.narrow;
    EXPECT_EQ(kernel::WideToNarrow(row.wide).value_or("<none>"), row.narrow);
  }
  // The lossy conversion does not restore a carried byte; it writes U+FFFD for it.
  EXPECT_EQ(kernel::WideToNarrowLossy(L"a\xDCFFz"), "a\xEF\xBF\xBDz");
  // DisplayText keeps the valid surrogate pair and replaces both the carried byte and the lone
  // surrogate with U+FFFD.
  EXPECT_EQ(kernel::DisplayText(L"a\xDCFF\xD83D\xDE00\xD800z"), L"a\xFFFD\xD83D\xDE00\xFFFDz");
}

TEST(OleString, KeepsLengthAndEmbeddedZerosAndZeroFills) {
  const wchar_t text[] = L"ab\0cd";
  // The length argument, not the zero at index 2, decides how many characters are copied.
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(std::wstring(s, 5), std::wstring(text, 5));
  EXPECT_EQ(s[5], L'\0');
  SysFreeString(s);
  // With no source, four characters are allocated, and the test requires all of them to be zero.
  BSTR zeros = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(std::wstring(zeros, 4), std::wstring(4, L'\0'));
  SysFreeString(zeros);
  // Freeing a null BSTR is allowed, and the length of null is 0.
  SysFreeString(nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Files, DeleteAndIdentityWorkOnCjkNames) {
  testsupport::TempFolder dir;
  const auto a = dir.Path() / L"录像 一.tqv";
  const auto b = dir.Path() / L"录像 二.tqv";
  testsupport::WriteFileBytes(a, "a");
  testsupport::WriteFileBytes(b, "b");
  EXPECT_TRUE(kernel::IsSameFile(testsupport::Utf8Of(a), testsupport::Utf8Of(a)));
  // The "/./" spelling differs as text, yet IsSameFile must treat it as the same file, so it
  // compares identity rather than strings.
  EXPECT_TRUE(kernel::IsSameFile(testsupport::Utf8Of(a), dir.Utf8() + "/./录像 一.tqv"));
  EXPECT_FALSE(kernel::IsSameFile(testsupport::Utf8Of(a), testsupport::Utf8Of(b)));
  EXPECT_TRUE(kernel::DeleteFileNarrow(testsupport::Utf8Of(a)));
  EXPECT_FALSE(std::filesystem::exists(a));
  // Deleting a file that is already gone fails.
  EXPECT_FALSE(kernel::DeleteFileNarrow(testsupport::Utf8Of(a)));
  // Once a is gone, no identity can match, so the answer is false.
  EXPECT_FALSE(kernel::IsSameFile(testsupport::Utf8Of(a), testsupport::Utf8Of(b)));
  EXPECT_TRUE(kernel::DeleteFileWide(b.wstring()));
}

TEST(Files, AnOutputLockHasOneHolderAndEndsWithItsProcess) {
  testsupport::TempFolder dir;
  const std::string output = dir.Utf8() + "/录像 一.avi";
  auto out = kernel::Pipe::Create();
  ASSERT_TRUE(out);
  // The child takes the lock, then prints "r" when it got it or "h" when another holder has it.
  auto holder =
      kernel::Process::Spawn({Self(), "--child", "hold-lock", output}, {-1, out->WriteFd(), -1});
  ASSERT_TRUE(holder);
  char said = 0;
  std::size_t n = 0;
  // Reading the first byte waits until the child has answered, so the Take below runs against a
  // lock that is already held.
  ASSERT_TRUE(out->Read(&said, 1, n));
  ASSERT_EQ(said, 'r');
  kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kFailed;
  EXPECT_EQ(kernel::OutputLock::Take(output, &outcome), nullptr);
  EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kHeld);
  // Ended from outside, as a kill would: the lock and its file go with it.
  holder->Terminate();
  holder->WaitForExit();
  {
    // After the holder is killed, a fresh Take succeeds, so the lock does not outlive its process.
    auto lock = kernel::OutputLock::Take(output, &outcome);
    EXPECT_NE(lock, nullptr);
    EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kTaken);
    // A second Take from this same process is refused too: one holder per lock, even within one
    // process.
    EXPECT_EQ(kernel::OutputLock::Take(output, &outcome), nullptr);
    EXPECT_EQ(outcome, kernel::OutputLock::Outcome::kHeld);
  }
  // Once the lock leaves scope, the file at LockPathFor(output) no longer exists.
  EXPECT_FALSE(
      std::filesystem::exists(testsupport::PathFromUtf8(kernel::OutputLock::LockPathFor(output))));

  // A temporary file that its writer holds open stays; an abandoned one goes.
  testsupport::WriteFileBytes(dir.Path() / L".录像 一.avi.abc123.part", "half");
  const auto held = dir.Path() / L".录像 一.avi.def456.part";
  // This temporary stays open through _wopen while RemoveAbandonedTemporaries runs.
  const int fd = ::_wopen(held.wstring().c_str(), _O_CREAT | _O_RDWR | _O_BINARY, 0600);
  ASSERT_GE(fd, 0);
  // The result lists the names removed: only the file nobody holds open.
  EXPECT_EQ(kernel::RemoveAbandonedTemporaries(output),
            std::vector<std::string>{".录像 一.avi.abc123.part"});
  EXPECT_TRUE(std::filesystem::exists(held));
  ::_close(fd);
}

TEST(Files, PositionalReadsReachPastFourGiBAndLeaveNoPosition) {
  testsupport::TempFolder dir;
  const auto path = dir.Path() / L"录像 大.tqv";
  ASSERT_TRUE(wintest::WriteSparseRecording(path.wstring()));
  // A missing file gives -1 rather than a descriptor.
  EXPECT_EQ(kernel::OpenForReading(dir.Utf8() + "/不存在.tqv"), -1);
  const int fd = kernel::OpenForReading(testsupport::Utf8Of(path));
  ASSERT_GE(fd, 0);
  std::int64_t size = 0;
  ASSERT_TRUE(kernel::ReadFileSize(fd, &size));
  // The size is kTailOffset + 16 + 4, with the four bytes "TAIL" at the very end.
  EXPECT_EQ(static_cast<std::uint64_t>(size), wintest::kTailOffset + 16 + 4);
  char tail[8] = {};
  // Past the end the read is cut short, then empty.
  EXPECT_EQ(
      kernel::ReadAt(fd, tail, sizeof tail, static_cast<std::int64_t>(wintest::kTailOffset) + 16),
      4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
  // At exactly the end, ReadAt returns 0 rather than an error.
  EXPECT_EQ(kernel::ReadAt(fd, tail, sizeof tail, size), 0);
  // A read at the start after one near the end: no position is carried between them.
  char magic[3] = {};
  // ReadAt takes its offset on each call, so after reading near the end, offset 0 still yields
  // "tqv".
  EXPECT_EQ(kernel::ReadAt(fd, magic, sizeof magic, 0), 3);
  EXPECT_EQ(std::string(magic, 3), "tqv");
  kernel::CloseReadFile(fd);
}

TEST(Sha256, KnownDigestsWholeOrInPieces) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    kernel::Sha256 whole;
    whole.Update(c.text.data(), c.text.size());
    EXPECT_EQ(whole.HexDigest(), c.digest) << c.text;
    // HexDigest can be called again with the same result, so it neither consumes nor resets the
    // state.
    EXPECT_EQ(whole.HexDigest(), c.digest) << "a second call answers the same";
    kernel::Sha256 pieces;
    // Feeding one byte per Update must give the same digest as feeding the whole text at once.
    for (char ch : c.text) pieces.Update(&ch, 1);
    EXPECT_EQ(pieces.HexDigest(), c.digest) << c.text;
  }
}

TEST(Files, MoveReplacesAndKindsAreTold) {
  testsupport::TempFolder dir;
  const auto a = dir.Path() / L"录像 一.avi";
  const auto b = dir.Path() / L"录像 二.avi";
  testsupport::WriteFileBytes(a, "new");
  testsupport::WriteFileBytes(b, "old");
  EXPECT_TRUE(kernel::PathExistsWide(b.wstring()));
  // The move replaces the existing b; afterwards a is gone and b holds "new".
  EXPECT_TRUE(kernel::MoveFileReplacingWide(a.wstring(), b.wstring()));
  EXPECT_FALSE(kernel::PathExistsWide(a.wstring()));
  EXPECT_EQ(testsupport::ReadFileBytes(b), "new");
  // With a gone, the same move fails.
  EXPECT_FALSE(kernel::MoveFileReplacingWide(a.wstring(), b.wstring()));

  EXPECT_EQ(kernel::KindOfPath(testsupport::Utf8Of(b)), kernel::FileKind::kRegular);
  EXPECT_EQ(kernel::KindOfPath(dir.Utf8()), kernel::FileKind::kFolder);
  EXPECT_EQ(kernel::KindOfPath(testsupport::Utf8Of(a)), kernel::FileKind::kMissing);
  // "NUL" is a device, so it is neither a file nor a folder but kOther.
  EXPECT_EQ(kernel::KindOfPath("NUL"), kernel::FileKind::kOther);
  kernel::FileKind kind = kernel::FileKind::kMissing;
  // The kind found is reported through the second argument, and a descriptor comes back only for
  // kRegular.
  const int fd = kernel::OpenRegularFileForReading(testsupport::Utf8Of(b), &kind);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(kind, kernel::FileKind::kRegular);
  char buf[8] = {};
  // Asking for 8 bytes from the 3-byte file returns 3.
  EXPECT_EQ(::_read(fd, buf, sizeof buf), 3);
  ::_close(fd);
  EXPECT_EQ(kernel::OpenRegularFileForReading(dir.Utf8(), &kind), -1);
  EXPECT_EQ(kind, kernel::FileKind::kFolder);
  EXPECT_EQ(kernel::OpenRegularFileForReading("NUL", &kind), -1);
  EXPECT_EQ(kind, kernel::FileKind::kOther);
}

TEST(Files, StatusOfCjkNamesDevicesAndBackslashPaths) {
  testsupport::TempFolder dir;
  const auto file = dir.Path() / L"录像 一.tqv";
  testsupport::WriteFileBytes(file, "12345");
  kernel::FileStatus status;
  ASSERT_TRUE(kernel::GetPathStatus(testsupport::Utf8Of(file), &status));
  EXPECT_EQ(status.kind, kernel::FileKind::kRegular);
  EXPECT_EQ(status.size, 5);
  // Split and joined again in this platform's syntax, it names the same file.
  const std::string joined = kernel::JoinPath(kernel::FolderOf(testsupport::Utf8Of(file)),
                                              kernel::FileNameOf(testsupport::Utf8Of(file)));
  // Splitting a path and joining it again gives back the exact original string.
  EXPECT_EQ(joined, testsupport::Utf8Of(file));
  EXPECT_EQ(kernel::FileNameOf(joined), "录像 一.tqv");
  ASSERT_TRUE(kernel::GetPathStatus(kernel::FolderOf(joined), &status));
  EXPECT_EQ(status.kind, kernel::FileKind::kFolder);
  // A device is told by its name, never opened.
  ASSERT_TRUE(kernel::GetPathStatus("NUL", &status));
  EXPECT_EQ(status.kind, kernel::FileKind::kOther);
  int error = 0;
  EXPECT_FALSE(kernel::GetPathStatus(testsupport::Utf8Of(dir.Path() / L"无.tqv"), &status, &error));
  EXPECT_EQ(error, ENOENT);
  // FolderOf keeps the trailing backslash, and JoinPath inserts one between folder and name.
  EXPECT_EQ(kernel::FolderOf(std::string("C:\\cases\\r.csv")), "C:\\cases\\");
  EXPECT_EQ(kernel::JoinPath(std::string("C:\\cases"), std::string("r.csv")), "C:\\cases\\r.csv");
}

TEST(Path, ProgramsEndInExeAndPathsBecomeAbsolute) {
  EXPECT_EQ(kernel::ProgramPathIn(L"C:\\tools", L"ffmpeg"), L"C:\\tools\\ffmpeg.exe");
  EXPECT_EQ(kernel::FindProgram(L"C:\\tools", L"ClipRemuxer"), L"C:\\tools\\ClipRemuxer.exe");
  wchar_t cwd[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
  std::wstring expected = cwd;
  if (expected.back() != L'\\') expected += L'\\';
  // ".." is resolved against the current folder, leaving "cam 01.tqv" directly inside it.
  EXPECT_EQ(kernel::AbsolutePath("rec/../cam 01.tqv"), expected + L"cam 01.tqv");
  // Forward slashes become backslashes.
  EXPECT_EQ(kernel::AbsolutePath("D:/rec/cam.tqv"), L"D:\\rec\\cam.tqv");
}

TEST(SystemInfo, ExecutableTimeAndMemoryAreThisMachines) {
  const std::wstring exe = kernel::ExecutablePath();
  ASSERT_GE(exe.size(), 4u);
  EXPECT_EQ(exe.substr(exe.size() - 4), L".exe");
  EXPECT_NE(exe.find(L'\\'), std::wstring::npos);

  // Taken before the wall clock, so wall may equal it or exceed it by up to 5 s of slack.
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
  // Available memory cannot exceed the total, and the load is a percentage.
  EXPECT_LE(m.availPhys, m.totalPhys);
  EXPECT_LE(m.memoryLoad, 100u);
}

}  // namespace

// The console launcher runs the window program in a process group of its own and passes each
// Ctrl-C on through the event named for the program's process; the program takes it as a Ctrl-C
// of its own: recorded as SIGINT once, and the stop descriptor becomes readable.
TEST(StopSignals, TheLaunchersStopEventIsACtrlC) {
  // An auto-reset event named for this process's id plays the launcher's part. It exists before
  // InstallStopSignals runs.
  const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE,
                                      kernel::StopEventNameFor(::GetCurrentProcessId()).c_str());
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(kernel::InstallStopSignals({SIGINT}));
  EXPECT_EQ(kernel::StopSignalReceived(), 0);
  ASSERT_TRUE(::SetEvent(event));
  // Polls for up to 500 × 10 ms = 5 s, since the event is noticed asynchronously.
  for (int i = 0; i < 500 && kernel::StopSignalReceived() == 0; ++i) ::Sleep(10);
  EXPECT_EQ(kernel::StopSignalReceived(), SIGINT);
  const HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(kernel::StopSignalDescriptor()));
  DWORD waiting = 0;
  // PeekNamedPipe counts the bytes waiting on the stop descriptor without reading them; one SIGINT
  // must leave exactly one byte.
  ASSERT_TRUE(::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 1u);
  kernel::ResetStopSignals();
  ::CloseHandle(event);
}
