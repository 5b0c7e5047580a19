// Whole batches with stand-in converters, on both routes: what the operator sees when the output
// would be the recording itself or something other than a file, when a recording is damaged or
// still being written, and when a converter says it succeeded without an output to show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "kernel/text_conv.h"
#include "tests/support/RecordingWriter.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::wstring>;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class OutputSafetyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallStandIn("ClipRemuxer");
    InstallStandIn("ffmpeg");
    m_clock->autoAdvance = true;  // only the monitors' time checks end an ffmpeg conversion
  }
  // The one row's final status, its report reason, and whether the log holds the failure line.
  void ExpectFailed(const std::wstring& name, const std::wstring& reason) {
    ASSERT_EQ(m_host.Rows().size(), 1u);
    EXPECT_EQ(m_host.Rows()[0].status, L"×");
    const auto records = m_host.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, L"×");
    EXPECT_EQ(records[0].reason, reason);
    const Strings logs = LogTexts();
    EXPECT_NE(std::find(logs.begin(), logs.end(), L"转码任务[" + name + L"]失败(" + reason + L")."),
              logs.end());
  }
  // The names in the recordings folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(RecDir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A recording whose output name is its own name (an H.265 recording renamed cam2.avi): on either
// route the row fails and the recording is neither probed, moved nor handed to a converter.
class OutputIsRecording : public OutputSafetyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OutputIsRecording, IsRefusedOnEveryRoute) {
  WriteRecording("cam2.avi", GetParam());
  const std::string before = Slurp(RecDir() + "/cam2.avi");
  m_host.AddRow(L"cam2.avi", RecFolderW());
  RunBatch();
  ExpectFailed(L"cam2.avi", L"输出文件不能是录像文件本身");
  EXPECT_EQ(Slurp(RecDir() + "/cam2.avi"), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"cam2.avi"});  // no side file, no hidden file
  EXPECT_TRUE(Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(H265OrNot, OutputIsRecording, ::testing::Bool());

// The same file under another name: a hard link named as the output of another recording.
TEST_F(OutputSafetyTest, TheRecordingUnderAnotherNameIsTheRecordingToo) {
  WriteRecording("cam.tqv", true);
  fs::create_hard_link(RecDir() + "/cam.tqv", RecDir() + "/cam.avi");
  m_host.AddRow(L"cam.tqv", RecFolderW());
  RunBatch();
  ExpectFailed(L"cam.tqv", L"输出文件不能是录像文件本身");
  EXPECT_EQ(Names(), (std::vector<std::string>{"cam.avi", "cam.tqv"}));
  EXPECT_TRUE(Calls().empty());
}

// What stands at the output path when it is not a regular file, and the reason the row fails with.
struct OccupiedOutputCase {
  const char* label;
  bool h265;
  int kind;  // 0: a folder of notes; 1: a link to such a folder; 2: a FIFO
  const wchar_t* reason;
};

void PrintTo(const OccupiedOutputCase& c, std::ostream* os) {
  *os << c.label;
}

class OccupiedOutput : public OutputSafetyTest,
                       public ::testing::WithParamInterface<OccupiedOutputCase> {};

TEST_P(OccupiedOutput, FailsTheRowAndLeavesItWhereItIs) {
  const OccupiedOutputCase& c = GetParam();
  WriteRecording("cam.tqv", c.h265);
  const std::string avi = RecDir() + "/cam.avi";
  std::vector<std::string> names{"cam.avi", "cam.tqv"};
  if (c.kind == 2) {
    ASSERT_EQ(::mkfifo(avi.c_str(), 0600), 0);
  } else {
    const std::string notes = c.kind == 0 ? avi : Dir() + "/notes";
    fs::create_directory(notes);
    Put(notes + "/notes.txt", "operator's notes");
    if (c.kind == 1) fs::create_directory_symlink(notes, avi);
  }
  m_host.AddRow(L"cam.tqv", RecFolderW());
  RunBatch();
  ExpectFailed(L"cam.tqv", c.reason);
  EXPECT_EQ(Names(), names);  // nothing hidden, nothing put beside it
  EXPECT_TRUE(Calls().empty());
  if (c.kind == 0) {
    EXPECT_EQ(Slurp(avi + "/notes.txt"), "operator's notes");
  }
  if (c.kind == 1) {
    EXPECT_TRUE(fs::is_symlink(avi));
  }
  if (c.kind == 2) {
    EXPECT_TRUE(fs::is_fifo(avi));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OccupiedOutput,
    ::testing::Values(OccupiedOutputCase{"H.265, a folder", true, 0, L"输出路径是一个文件夹"},
                      OccupiedOutputCase{"H.264, a folder", false, 0, L"输出路径是一个文件夹"},
                      OccupiedOutputCase{"H.265, a link to a folder", true, 1,
                                         L"输出路径是一个文件夹"},
                      OccupiedOutputCase{"H.265, a FIFO", true, 2, L"输出路径不是普通文件"},
                      OccupiedOutputCase{"H.264, a FIFO", false, 2, L"输出路径不是普通文件"}));

// An H.265 recording whose walk ended early: ffmpeg is never started, the side file goes, and an
// earlier AVI stays as it was.
struct DamagedH265Case {
  const char* label;
  int cutAt;  // bytes after the file head: the 10th record cut short, or a zero-length record
  bool zeroRecord;
};

void PrintTo(const DamagedH265Case& c, std::ostream* os) {
  *os << c.label;
}

class DamagedH265 : public OutputSafetyTest,
                    public ::testing::WithParamInterface<DamagedH265Case> {};

TEST_P(DamagedH265, FailsWithClipRemuxersTextBeforeFfmpegRuns) {
  const DamagedH265Case& c = GetParam();
  const std::string rec = RecDir() + "/cam.tqv";
  ASSERT_TRUE(testsupport::WriteRecording(rec, {testsupport::Codec::kH265, 50, 2}));
  // Version 2: a 224-byte head, then records of a 16-byte head and a 16-byte payload.
  const std::int64_t at = 224 + 10 * 32;
  if (c.zeroRecord) {
    std::fstream f(rec, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(std::string(16, '\0').data(), 16);
  } else {
    fs::resize_file(rec, static_cast<std::uintmax_t>(at + c.cutAt));
  }
  Put(RecDir() + "/cam.avi", "earlier");
  m_host.AddRow(L"cam.tqv", RecFolderW());
  RunBatch();
  ExpectFailed(L"cam.tqv", L"录像文件已损坏(记录不完整或长度错误)");
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"cam.avi", "cam.tqv"}));
  EXPECT_EQ(Slurp(RecDir() + "/cam.avi"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedH265,
                         ::testing::Values(DamagedH265Case{"cut in a payload", 20, false},
                                           DamagedH265Case{"cut in a record head", 17, false},
                                           DamagedH265Case{"a zero-length record", 0, true}));

TEST_F(OutputSafetyTest, AnH265RecordingEndingInAZeroLengthRecordIsWhole) {
  const std::string rec = RecDir() + "/cam.tqv";
  ASSERT_TRUE(testsupport::WriteRecording(rec, {testsupport::Codec::kH265, 10, 2}));
  std::ofstream(rec, std::ios::binary | std::ios::app) << std::string(16, '\0');
  m_host.AddRow(L"cam.tqv", RecFolderW());
  RunBatch();
  EXPECT_EQ(m_host.Rows()[0].status, L"√");
}

// A recording that grows while ffmpeg converts it (a copy still running): "×", and the AVI of
// what was there before goes.
TEST_F(OutputSafetyTest, AnH265RecordingThatGrowsDuringTheConversionFails) {
  const std::string rec = RecDir() + "/cam.tqv";
  ASSERT_TRUE(testsupport::WriteRecording(rec, {testsupport::Codec::kH265, 50, 2}));
  WriteScript("cam.tqv.h265", "pidfile ffmpeg.pid\nawait go\nwrite RIFF\n");
  m_host.AddRow(L"cam.tqv", RecFolderW());
  ASSERT_TRUE(StartBatch());
  ReadPidFile(Dir() + "/ffmpeg.pid");
  std::ofstream(rec, std::ios::binary | std::ios::app) << std::string(32, 'x');
  Put(Dir() + "/go", "");
  ASSERT_TRUE(WaitUntil([this] { return !m_context->IsBatchRunning(); }));
  m_context->StopBatch();
  ExpectFailed(L"cam.tqv", L"录像文件仍在写入");
  EXPECT_EQ(Names(), std::vector<std::string>{"cam.tqv"});
}

// A ClipRemuxer that exits 0 and says nothing of an AVI (a broken install): the row is not "√",
// and an earlier run's AVI is not taken for this run's.
class SilentClipRemuxer : public OutputSafetyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentClipRemuxer, IsNoSuccess) {
  const bool earlier = GetParam();
  WriteRecording("cam.tqv", false);
  WriteScript("cam.tqv", "out @@[cv]+cam>##<Progress:100\\r\\n\nexit 0\n");
  if (earlier) Put(RecDir() + "/cam.avi", "earlier");
  m_host.AddRow(L"cam.tqv", RecFolderW());
  RunBatch();
  ExpectFailed(L"cam.tqv", L"校验:没有读回输出文件的结果");
  EXPECT_EQ(m_host.Records()[0].aviSha256, "");
  if (earlier) {
    EXPECT_EQ(Slurp(RecDir() + "/cam.avi"), "earlier");
  }
  if (!earlier) {
    EXPECT_FALSE(fs::exists(RecDir() + "/cam.avi"));
  }
}

INSTANTIATE_TEST_SUITE_P(OverAnEarlierAviOrNot, SilentClipRemuxer, ::testing::Bool());

}  // namespace
