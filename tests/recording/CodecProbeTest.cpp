/*
 * Tests CProbeTarget::IsTqvH265, which takes a base name from a path, walks the recording with
 * CTQVFileReader, copies every payload into a ".h265" side file next to it and answers whether an
 * H.265 frame type was seen. The fixture's Probe captures standard output and error around each
 * call, and the tests compare those traces in full, so any extra trace line fails them. One
 * m_dialog serves every call in a test, which lets a test plant a name or a stop request and check
 * what the probe did with it. Other tests cover a short write, a stop between frames and paths
 * that are not regular files.
 */
#include "recording/CodecProbe.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/text_conv.h"
#include "recording/ProbeTarget.h"
#include "recording/TQVFileReader.h"
#include "tests/recording/TempDir.h"
#include "tools/samplemaker/TqvWriter.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::wstring Wide(const std::string& s) {
  return kernel::NarrowToWide(s);
}

// The first trace the probe prints for any path, followed by a blank line.
std::string OpenTrace(const std::string& narrow) {
  return "[CRecMorphDlg::IsTqvH265:529]: Open " + narrow + "\n\n";
}
// Printed when the narrow path holds no dot; the probe then stops before touching the name or any
// side file.
const std::string kSuffixTrace = "[CRecMorphDlg::IsTqvH265:535]: Error filename suffix.\n\n";

// The string's characters only, with no terminating zero, so Bytes("x") is a one-byte payload.
std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

class ProbeTest : public TempDirTest {
 protected:
  // Runs the probe with standard output and error captured.
  bool Probe(const std::wstring& path) {
    // The captures surround the call so that all of its traces go to these members; each call
    // replaces what the previous one left.
    CaptureStdout();
    CaptureStderr();
    const bool verdict = CProbeTarget::IsTqvH265(&m_dialog, path);
    m_stderr = GetCapturedStderr();
    m_stdout = GetCapturedStdout();
    return verdict;
  }
  bool Probe(const std::string& path) { return Probe(Wide(path)); }

  // Kept across calls within a test, so the name set by one probe is still there for the next.
  CProbeTarget m_dialog;
  std::string m_stdout, m_stderr;
};

TEST_F(ProbeTest, NameRules) {
  // None of these exists: the probe sets the name, then fails to open.
  struct Case {
    std::wstring path;
    std::wstring baseName;
  };
  // The expectations show the rule: the name starts after the last backslash if there is one,
  // otherwise after the last slash, and ends at a dot only when that dot lies in the name.
  // "D:\\rec/cam.tqv" gives "rec/cam" because the backslash takes precedence. "D:\\rec.old\\cam"
  // keeps "cam" whole, since its only dot is in the folder.
  const Case cases[] = {
      {L"D:\\rec\\cam.01.tqv", L"cam.01"},
      {L"D:\\rec.old\\cam", L"cam"},
      {L"D:/rec/cam.tqv", L"cam"},
      {L"D:\\rec/cam.tqv", L"rec/cam"},
      {L"D:\\rec\\.tqv", L""},
      {L"/no/such/folder/a.b/c", L"c"},
      {L"/no/such/folder/cam.an_extension_far_longer_than_nineteen_bytes", L"cam"},
      {L"/no/such/folder/摄像机.tqv", L"摄像机"},
  };
  for (const Case& c : cases) {
    const std::string narrow = *kernel::WideToNarrow(c.path);
    SCOPED_TRACE(narrow);
    // Reset for each case so that a name left by the previous case cannot satisfy the check.
    m_dialog.SetCurrentName(L"before");
    EXPECT_FALSE(Probe(c.path));
    EXPECT_EQ(m_dialog.GetCurrentName(), c.baseName);
    EXPECT_EQ(m_stdout,
              OpenTrace(narrow) + "[CRecMorphDlg::IsTqvH265:569]: Open " + narrow + " failed!\n\n");
    EXPECT_EQ(m_stderr, "Open file " + narrow + " failed.\n");
  }
}

TEST_F(ProbeTest, PathWithoutDotTouchesNothing) {
  const std::string path = Path("nodot");
  // A valid recording, so the missing dot is the only reason to refuse. The stale ".h265" that
  // survives shows that refusal happens before any side-file work.
  ASSERT_TRUE(WriteTqvFile(path, 2, {{33, 0, Bytes("x")}}));
  WriteBytes(path + ".h265", "old");
  m_dialog.SetCurrentName(L"before");
  EXPECT_FALSE(Probe(path));
  EXPECT_EQ(m_stdout, OpenTrace(path) + kSuffixTrace);
  EXPECT_EQ(m_dialog.GetCurrentName(), L"before");
  EXPECT_EQ(ReadBytes(path + ".h265"), "old");

  // A path that cannot be made narrow reads "(null)", which holds no dot either.
  EXPECT_FALSE(Probe(std::wstring(L"/x/") + wchar_t(0xD800) + L".tqv"));
  EXPECT_EQ(m_stdout, OpenTrace("(null)") + kSuffixTrace);
  EXPECT_EQ(m_dialog.GetCurrentName(), L"before");
}

TEST_F(ProbeTest, SideFileHoldsEveryPayloadInFileOrder) {
  struct Case {
    const char* name;
    std::vector<TqvFrame> frames;
    bool h265;
    std::string side;
  };
  // The verdicts encode which frame types count: 32, 33 and 34 make the answer true, while 1, 2,
  // 5, 31 and 35 do not. The side file holds every payload whatever its type.
  const Case cases[] = {
      {"mixed codes",
       {{1, 0, Bytes("one")}, {2, 1, Bytes("two")}, {33, 2, Bytes("three")}},
       true,
       "onetwothree"},
      {"31 and 35 only", {{31, 0, Bytes("a")}, {35, 1, Bytes("b")}}, false, "ab"},
      {"32 and 34 count", {{34, 0, Bytes("p")}, {5, 1, Bytes("q")}}, true, "pq"},
      {"head only", {}, false, ""},
      {"zero record ends the walk",
       {{1, 0, Bytes("a")}, {1, 1, {}}, {32, 2, Bytes("b")}},
       false,
       "a"},
  };
  for (int version = 1; version <= 3; ++version) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
      const std::string path = Path("cam.tqv");
      ASSERT_TRUE(WriteTqvFile(path, version, c.frames));
      // Stale side files show that ".h265" is rewritten from scratch and ".txt" is deleted on
      // every successful open.
      WriteBytes(path + ".h265", "stale stream from an earlier run");
      WriteBytes(path + ".txt", "stale");
      EXPECT_EQ(Probe(path), c.h265);
      EXPECT_EQ(ReadBytes(path + ".h265"), c.side);
      EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
      EXPECT_EQ(m_dialog.GetCurrentName(), L"cam");
      EXPECT_EQ(m_stderr, "");
    }
  }
}

TEST_F(ProbeTest, RecordingThatFailsToOpenLeavesNoSideFile) {
  const std::string path = Path("bad.tqv");
  // 300 bytes that carry no known magic. The trace echoes the first 32 of them.
  WriteBytes(path, std::string(300, 'Z'));
  WriteBytes(path + ".h265", "old");
  WriteBytes(path + ".txt", "old");
  EXPECT_FALSE(Probe(path));
  // Even stale side files are deleted when the recording fails to open.
  EXPECT_FALSE(std::filesystem::exists(path + ".h265"));
  EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
  EXPECT_EQ(m_stderr, "Unknown tqv magic!\n");
  EXPECT_EQ(m_stdout, OpenTrace(path) + "[CTQVFileReader::OpenTQVFile:124]: TQV version magic " +
                          std::string(32, 'Z') + " Head size(V1:256 V2:224 V3:224)\n\n" +
                          "[CRecMorphDlg::IsTqvH265:569]: Open " + path + " failed!\n\n");
}

TEST_F(ProbeTest, SideFileThatCannotBeCreatedLeavesTheVerdictOfTheWholeWalk) {
  const std::string path = Path("cam.tqv");
  ASSERT_TRUE(WriteTqvFile(path, 3, {{1, 0, Bytes("a")}, {32, 1, Bytes("b")}}));
  // A folder sitting at the side-file path.
  std::filesystem::create_directory(path + ".h265");  // neither deletable nor openable as a file
  // A side file that cannot be written does not shorten the walk, so the H.265 frame still yields
  // true and no "failed" trace appears.
  EXPECT_TRUE(Probe(path));
  EXPECT_TRUE(std::filesystem::is_directory(path + ".h265"));
  EXPECT_EQ(m_stdout.find("failed"), std::string::npos);
}

TEST_F(ProbeTest, PathOfAnyLength) {
  // Longer than the 255 bytes a fixed buffer would take, with a 30-byte extension.
  const std::string folder = Path(std::string(200, 'f'));
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // Over 300 bytes in total, with a long extension.
  const std::string path = folder + "/" + std::string(120, 'n') + ".tqv_with_a_long_extension";
  ASSERT_GT(path.size(), 300u);
  ASSERT_TRUE(WriteTqvFile(path, 2, {{33, 0, Bytes("abc")}}));
  EXPECT_TRUE(Probe(path));
  // The name is the 120 'n' characters, with the long extension cut off at its dot.
  EXPECT_EQ(m_dialog.GetCurrentName(), Wide(std::string(120, 'n')));
  EXPECT_EQ(ReadBytes(path + ".h265"), "abc");
  EXPECT_EQ(m_stdout.substr(0, OpenTrace(path).size()), OpenTrace(path));
}

// Lowers the file-size limit for this process, with SIGXFSZ ignored so that a write beyond it
// fails with EFBIG instead of ending the process; restores both afterwards.
class FileSizeLimit {
 public:
  // Saves the limit and the handler before lowering only the soft limit. The hard limit stays,
  // which is why the destructor can raise it back.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    ::signal(SIGXFSZ, m_savedHandler);
  }

 private:
  rlimit m_saved{};
  void (*m_savedHandler)(int) = nullptr;
};

TEST_F(ProbeTest, ShortWriteRemovesTheSideFile) {
  const std::string path = Path("cam.tqv");
  // Two 3000-byte payloads come to more than the 4096-byte limit, so the second write is cut
  // short.
  const std::vector<std::uint8_t> payload(3000, 0x42);
  // The H.265 frame comes after the write has failed: the verdict still sees it.
  ASSERT_TRUE(WriteTqvFile(path, 2, {{1, 0, payload}, {1, 1, payload}, {33, 2, payload}}));
  bool verdict = false;
  {
    // The scope ends before any assertion, so the limit is restored before the test framework
    // writes anything.
    FileSizeLimit limit(4096);
    verdict = Probe(path);
  }
  EXPECT_TRUE(verdict);
  EXPECT_FALSE(std::filesystem::exists(path + ".h265"));
  EXPECT_NE(m_stdout.find("[CRecMorphDlg::IsTqvH265:578]: Write " + path +
                          ".h265 failed, side file removed.\n\n"),
            std::string::npos)
      << m_stdout;

  // ExtractStream on its own reports the short write to its caller.
  CTQVFileReader reader;
  // The trace from opening is captured and dropped.
  CaptureStdout();
  ASSERT_TRUE(reader.OpenTQVFile(path.c_str()));
  GetCapturedStdout();
  bool writeFailed = false;
  {
    FileSizeLimit limit(4096);
    // The returned verdict stays true despite the short write; writeFailed is how the caller
    // learns of it.
    EXPECT_TRUE(ExtractStream(reader, Path("side.h265"), &writeFailed));
  }
  EXPECT_TRUE(writeFailed);
}

}  // namespace

namespace {

TEST_F(ProbeTest, AStopEndsTheWalkBetweenFramesAndTheProbeRemovesItsSideFile) {
  const std::string path = Path("cam.tqv");
  ASSERT_TRUE(WriteTqvFile(
      path, 2, {{1, 0, Bytes("a")}, {1, 1, Bytes("b")}, {33, 2, Bytes("c")}, {1, 3, Bytes("d")}}));
  // Midway: the stop comes before the third frame, so the H.265 frame is never seen.
  CTQVFileReader reader;
  ASSERT_TRUE(reader.OpenTQVFile(path.c_str()));
  int asked = 0;
  bool stopped = false;
  // The callback is asked before each frame and first answers true on its third call, so only "a"
  // and "b" reach the file and asked ends at 3.
  EXPECT_FALSE(ExtractStream(
      reader, path + ".h265", nullptr, nullptr, [&] { return ++asked > 2; }, &stopped));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ReadBytes(path + ".h265"), "ab");
  reader.CloseTQVFile();
  // Through the probe: a stop requested before it runs leaves no side file and answers false.
  m_dialog.RequestProbeStop();
  EXPECT_FALSE(Probe(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".h265"));
  m_dialog.ClearProbeStop();
  // Once the stop is cleared, the full walk copies all four payloads.
  EXPECT_TRUE(Probe(path));
  EXPECT_EQ(ReadBytes(path + ".h265"), "abcd");
}

TEST_F(ProbeTest, AFifoOrAFolderIsRefusedAtOnce) {
  const std::string fifo = Path("live.tqv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.tqv"));
  // The FIFO and the folder alike must be turned away by the file-type check, before any open.
  for (const std::string& path : {fifo, Path("folder.tqv")}) {
    SCOPED_TRACE(path);
    // Opening the FIFO would wait for a writer for ever; the probe must answer without it.
    EXPECT_FALSE(Probe(path));
    EXPECT_EQ(m_stdout, OpenTrace(path) + "[CRecMorphDlg::IsTqvH265:560]: " + path +
                            " is not a regular file.\n\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".h265"));
  }
}

}  // namespace
