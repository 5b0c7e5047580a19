// The conversion engine on the Windows kernel: a batch over stand-in converters in a tool folder
// (copies of this program named ClipRemuxer.exe and ffmpeg.exe, tests/support/StandInConverter.h),
// with recordings in a folder whose name holds a space and CJK characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>

#include "../conversion/FakeHost.h"
#include "WinTestSupport.h"
#include "conversion/BatchReport.h"
#include "conversion/ConversionContext.h"
#include "conversion/ConverterCommand.h"
#include "conversion/OutputName.h"
#include "kernel/exe_path.h"
#include "tests/support/RecordingWriter.h"
#include "tests/support/StandInConverter.h"

using namespace std::chrono_literals;

namespace {

class WindowsEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(ToolDir());
    std::filesystem::create_directories(RecDir());
    ConversionTiming timing;
    auto now = m_now;
    // One simulated second per watchdog period, so that the watchdog's ten seconds pass at once.
    timing.now = [now] { return now->load(); };
    timing.sleep = [now](std::chrono::milliseconds d) {
      if (d >= 1000ms) {
        *now += d.count() / 1000;
        ::Sleep(1);
      } else {
        ::Sleep(static_cast<DWORD>(d.count()));
      }
    };
    timing.watchdogPeriod = 1000ms;
    timing.readerPace = 1ms;
    timing.stopLimit = 5000ms;
    timing.stallLimitSeconds = 0;
    m_context = std::make_unique<CConversionContext>(m_host, timing);
    m_context->SetToolFolder(ToolDir().wstring());
    ASSERT_TRUE(m_context->OpenContext());
  }
  void TearDown() override {
    if (m_context) m_context->CloseContext();
  }

  std::filesystem::path ToolDir() const { return m_dir.Path() / L"tools"; }
  std::filesystem::path RecDir() const { return m_dir.Path() / L"录像 目录"; }
  std::wstring RecFolder() const { return RecDir().wstring() + L"\\"; }

  // A stand-in converter: ClipRemuxer reports 50 and 100 in the converter protocol and writes its
  // output between them; ffmpeg writes its output. Both exit 0 unless a recording's own script
  // says otherwise.
  void InstallStandIn(const char* name) {
    ASSERT_TRUE(testsupport::InstallStandIn(ToolDir(), name));
    const std::string script = std::string(name) == "ffmpeg"
                                   ? "write avi\n"
                                   : "out @@[cv]+{name}>##<Progress:50\\r\\n\nwrite avi\n"
                                     "out @@[cv]+{name}>##<Progress:100\\r\\n\n";
    ASSERT_TRUE(testsupport::WriteStandInScript(ToolDir(), name, script));
  }
  void WriteRecording(const std::wstring& name, bool h265) {
    ASSERT_TRUE(testsupport::WriteRecording(
        RecDir() / name, h265 ? testsupport::Codec::kH265 : testsupport::Codec::kH264));
    m_host.AddRow(name, RecFolder());
  }
  void RunBatch() {
    ASSERT_TRUE(m_context->StartBatch(m_host.BatchRows()));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (m_context->IsBatchRunning() && std::chrono::steady_clock::now() < deadline) ::Sleep(2);
    ASSERT_FALSE(m_context->IsBatchRunning());
    m_context->StopBatch();
  }
  // Every call the stand-ins received, each as its argument vector.
  std::vector<std::vector<std::string>> Calls() const {
    return testsupport::StandInCalls(ToolDir());
  }
  std::vector<std::wstring> LogTexts() {
    std::vector<std::wstring> texts;
    for (const auto& line : m_host.Logs()) {
      const std::wstring text = line.size() >= 24 ? line.substr(24) : line;
      if (text.find(L"]已转码 ") == std::wstring::npos) texts.push_back(text);
    }
    return texts;
  }

  testsupport::TempFolder m_dir;
  FakeHost m_host;
  std::shared_ptr<std::atomic<std::int64_t>> m_now =
      std::make_shared<std::atomic<std::int64_t>>(1'500'000'000);
  std::unique_ptr<CConversionContext> m_context;
};

TEST(ConverterCommandWin32, PlacesAndLinesUseBackslashesAndExe) {
  EXPECT_EQ(ToolFolderOf(L"C:\\Program Files\\RecMorph\\recmorph.exe"),
            L"C:\\Program Files\\RecMorph");
  EXPECT_EQ(ClipRemuxerPathIn(L"C:\\tools"), L"C:\\tools\\ClipRemuxer.exe");
  EXPECT_EQ(FindFfmpeg(L"C:\\tools"), L"C:\\tools\\ffmpeg.exe");
  EXPECT_EQ(OutputPathFor(L"D:\\rec\\", L"cam01.part2.tqv"), L"D:\\rec\\cam01.part2.avi");
  EXPECT_EQ(BuildFfmpegCommand(L"C:\\tools\\ffmpeg.exe", L"D:\\rec\\cam01.tqv.h265",
                               L"D:\\rec\\cam01.avi")
                .commandLine,
            L"C:\\tools\\ffmpeg.exe -i  \"D:\\rec\\cam01.tqv.h265\" \"D:\\rec\\cam01.avi\" -y");
  EXPECT_EQ(BuildClipRemuxerCommand(L"C:\\tools\\ClipRemuxer.exe", L"D:\\rec\\cam01.tqv",
                                    L"D:\\rec\\cam01.avi")
                .commandLine,
            L"C:\\tools\\ClipRemuxer.exe \"D:\\rec\\cam01.tqv\" \"D:\\rec\\cam01.avi\"");
}

TEST_F(WindowsEngineTest, BatchRunsBothRoutesWithCjkNamesAndReportsAFailure) {
  InstallStandIn("ClipRemuxer");
  InstallStandIn("ffmpeg");
  WriteRecording(L"cam01.tqv", false);
  WriteRecording(L"摄像机 二号.tqv", true);
  WriteRecording(L"bad fail.tqv", false);
  ASSERT_TRUE(testsupport::WriteStandInScript(ToolDir(), "bad fail.tqv", "run fail\n"));
  RunBatch();

  const auto rows = m_host.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].status, L"√");
  EXPECT_EQ(rows[1].status, L"√");
  EXPECT_NE(rows[2].status, L"√");

  const std::string tools = testsupport::Utf8Of(ToolDir());
  const std::string rec = testsupport::Utf8Of(RecDir());
  const std::vector<std::vector<std::string>> expected = {
      {tools + "\\ClipRemuxer.exe", rec + "\\cam01.tqv", rec + "\\cam01.avi"},
      {tools + "\\ffmpeg.exe", "-i", rec + "\\摄像机 二号.tqv.h265", rec + "\\摄像机 二号.avi",
       "-y"},
      {tools + "\\ClipRemuxer.exe", rec + "\\bad fail.tqv", rec + "\\bad fail.avi"},
  };
  EXPECT_EQ(Calls(), expected);

  // The H.265 side file is removed after its conversion; the others stay.
  EXPECT_FALSE(std::filesystem::exists(RecDir() / L"摄像机 二号.tqv.h265"));
  EXPECT_TRUE(std::filesystem::exists(RecDir() / L"cam01.tqv.h265"));
  EXPECT_TRUE(std::filesystem::exists(RecDir() / L"摄像机 二号.avi"));

  const auto logs = LogTexts();
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(logs.front(), L"转码服务启动...");
  EXPECT_EQ(logs.back(), L"转码服务结束...");
  for (const wchar_t* name : {L"cam01.tqv", L"摄像机 二号.tqv", L"bad fail.tqv"}) {
    const std::wstring begin = L"转码任务[" + std::wstring(name) + L"]开始...";
    EXPECT_NE(std::find(logs.begin(), logs.end(), begin), logs.end());
  }
}

// A report named by a Windows path: backslashes (or forward slashes) and a CJK name. Its temporary
// file goes beside it and is gone afterwards.
TEST(BatchReportWin32, SavesToBackslashAndSlashPaths) {
  testsupport::TempFolder dir;
  std::filesystem::create_directories(dir.Path() / L"案件 一");
  BatchReportRow row;
  row.recording = (dir.Path() / L"案件 一" / L"摄像机.tqv").wstring();
  row.status = L"√";
  const std::wstring backslashed = dir.Path().wstring() + L"\\案件 一\\报告.csv";
  const std::wstring slashed = dir.Path().wstring() + L"/案件 一/报告.json";
  for (const std::wstring& path : {backslashed, slashed}) {
    std::string error;
    EXPECT_TRUE(CBatchReport::Save(path, {row}, &error)) << error;
  }
  EXPECT_NE(testsupport::ReadFileBytes(dir.Path() / L"案件 一" / L"报告.csv").find("摄像机.tqv"),
            std::string::npos);
  EXPECT_NE(testsupport::ReadFileBytes(dir.Path() / L"案件 一" / L"报告.json").find("摄像机.tqv"),
            std::string::npos);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / L"案件 一")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "a temporary report was left behind";
  // The format comes from the file name, not from a dot in a folder's name.
  EXPECT_EQ(CBatchReport::FormatOf(L"C:\\cases.csv\\report"), CBatchReport::Format::kUnknown);
  EXPECT_EQ(CBatchReport::FormatOf(L"C:\\cases\\R.CSV"), CBatchReport::Format::kCsv);
}

// Rows whose output cannot be written safely: each is "×" with its reason in the log and the
// report, no converter starts, and nothing of the operator's is moved.
TEST_F(WindowsEngineTest, UnsafeOutputsAreRefusedAndTouchNothing) {
  InstallStandIn("ClipRemuxer");
  InstallStandIn("ffmpeg");
  WriteRecording(L"摄像机2.avi", true);  // an H.265 recording renamed: its output is itself
  WriteRecording(L"cam2.AVI", false);    // the same on the other route, spelled otherwise
  WriteRecording(L"笔记.tqv", true);
  std::filesystem::create_directory(RecDir() / L"笔记.avi");
  { std::ofstream(RecDir() / L"笔记.avi" / L"notes.txt") << "operator's notes"; }
  // An H.265 recording cut inside its 11th record (version 2: a 224-byte head, 32-byte records).
  ASSERT_TRUE(
      testsupport::WriteRecording(RecDir() / L"cut.tqv", {testsupport::Codec::kH265, 50, 2}));
  std::filesystem::resize_file(RecDir() / L"cut.tqv", 224 + 10 * 32 + 20);
  m_host.AddRow(L"cut.tqv", RecFolder());
  RunBatch();

  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"摄像机2.avi", L"输出文件不能是录像文件本身"},
      {L"cam2.AVI", L"输出文件不能是录像文件本身"},
      {L"笔记.tqv", L"输出路径是一个文件夹"},
      {L"cut.tqv", L"录像文件已损坏(记录不完整或长度错误)"},
  };
  const auto rows = m_host.Rows();
  const auto records = m_host.Records();
  ASSERT_EQ(rows.size(), expected.size());
  ASSERT_EQ(records.size(), expected.size());
  const auto logs = LogTexts();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, reason] = expected[i];
    EXPECT_EQ(rows[i].status, L"×") << i;
    EXPECT_EQ(records[i].reason, reason) << i;
    const std::wstring line = L"转码任务[" + name + L"]失败(" + reason + L").";
    EXPECT_NE(std::find(logs.begin(), logs.end(), line), logs.end()) << i;
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(testsupport::ReadFileBytes(RecDir() / L"笔记.avi" / L"notes.txt"), "operator's notes");
  std::vector<std::wstring> names;
  for (const auto& e : std::filesystem::directory_iterator(RecDir())) {
    names.push_back(e.path().filename().wstring());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::wstring> left = {L"cam2.AVI", L"cut.tqv", L"摄像机2.avi", L"笔记.avi",
                                    L"笔记.tqv"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names, left);
}

// A ClipRemuxer that exits 0 and says nothing of an AVI: "×", and an earlier AVI is not taken for
// this run's.
TEST_F(WindowsEngineTest, AClipRemuxerThatWritesNothingIsNoSuccess) {
  ASSERT_TRUE(testsupport::InstallStandIn(ToolDir(), "ClipRemuxer"));
  ASSERT_TRUE(testsupport::WriteStandInScript(ToolDir(), "ClipRemuxer", "exit 0\n"));
  WriteRecording(L"cam.tqv", false);
  { std::ofstream(RecDir() / L"cam.avi") << "earlier"; }
  RunBatch();
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  ASSERT_EQ(m_host.Records().size(), 1u);
  EXPECT_EQ(m_host.Records()[0].reason, L"校验:没有读回输出文件的结果");
  EXPECT_EQ(testsupport::ReadFileBytes(RecDir() / L"cam.avi"), "earlier");
}

TEST_F(WindowsEngineTest, MissingConvertersLaunchNothing) {
  WriteRecording(L"h.tqv", true);
  WriteRecording(L"c.tqv", false);
  RunBatch();
  const auto rows = m_host.Rows();
  // A row is converted only when its converter started.
  EXPECT_EQ(rows[0].status, L"×");
  EXPECT_EQ(rows[1].status, L"×");
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
