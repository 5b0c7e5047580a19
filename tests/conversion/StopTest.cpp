// Ending converters: a stop during a batch (politely first, by force after the grace), a
// converter that has stopped responding, and paths that are not regular files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "kernel/text_conv.h"

using namespace std::chrono_literals;

namespace {

using Strings = std::vector<std::wstring>;

bool Holds(const Strings& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct StopCase {
  const char* label;
  bool h265;         // the ffmpeg route (else ClipRemuxer)
  bool ignoresTerm;  // the converter ignores SIGTERM and must be ended by force
  int exitCode;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.label;
}

class StopDuringConversion : public EngineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringConversion, EndsTheConverterStartsNoFurtherRowAndLeavesNoHalfAvi) {
  const StopCase& c = GetParam();
  ReopenWith([](ConversionTiming& t) { t.endGrace = 200ms; });
  const std::string tool = c.h265 ? "ffmpeg" : "ClipRemuxer";
  InstallStandIn(tool);
  WriteRecording("a.tqv", c.h265);
  WriteRecording("b.tqv", c.h265);
  const std::string script = std::string(c.ignoresTerm ? "ignore-term\n" : "") + "partial\n" +
                             "pidfile " + Dir() + "/pid\nhang\n";
  WriteScript(c.h265 ? "a.tqv.h265" : "a.tqv", script);
  m_host.AddRow(L"a.tqv", RecFolderW());
  m_host.AddRow(L"b.tqv", RecFolderW());
  ASSERT_TRUE(StartBatch());
  const int pid = ReadPidFile(Dir() + "/pid");
  ASSERT_GT(pid, 0);
  m_context->StopBatch();

  EXPECT_FALSE(m_context->IsBatchRunning());
  EXPECT_TRUE(IsGone(pid));
  EXPECT_EQ(Calls().size(), 1u);  // b never started
  const auto logs = LogTexts();
  EXPECT_TRUE(Holds(logs, L"转码任务[a.tqv]失败(退出码" + std::to_wstring(c.exitCode) + L")."));
  EXPECT_EQ(logs.back(), L"转码服务结束...");
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  EXPECT_EQ(m_host.Rows()[1].status, L"×");
  // The buttons come back on after a stop too (the watchdog's last markers may follow).
  const auto events = m_host.Events();
  EXPECT_TRUE(Holds(events, L"buttons on"));
  // ffmpeg's half-written AVI and its side file are removed (ClipRemuxer removes its own
  // temporary file; the side file of a recording that is not H.265 stays as after any batch).
  if (c.h265) {
    EXPECT_FALSE(std::filesystem::exists(RecDir() + "/a.avi"));
    EXPECT_FALSE(std::filesystem::exists(RecDir() + "/a.tqv.h265"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopDuringConversion,
    ::testing::Values(StopCase{"ClipRemuxer honours SIGTERM", false, false, 128 + SIGTERM},
                      StopCase{"ClipRemuxer ignores SIGTERM", false, true, 128 + SIGKILL},
                      StopCase{"ffmpeg honours SIGTERM", true, false, 128 + SIGTERM},
                      StopCase{"ffmpeg ignores SIGTERM", true, true, 128 + SIGKILL}));

TEST_F(EngineTest, AStopDuringTheReadBackEndsItAndPutsTheEarlierAviBack) {
  // The read-back of ffmpeg's AVI is the running converter too: a stop ends it like a conversion.
  ReopenWith([](ConversionTiming& t) { t.endGrace = 200ms; });
  InstallStandIn("ffmpeg");
  InstallStandIn("ClipRemuxer");
  m_clock->autoAdvance = true;  // only the monitors' time checks end an ffmpeg conversion
  WriteRecording("a.tqv", true);
  WriteRecording("b.tqv", true);
  WriteScript("a.tqv.h265", "write new\nexit 0\n");
  std::ofstream(Dir() + "/a.avi.verify") << "hang\n";
  std::ofstream(RecDir() + "/a.avi") << "earlier";
  m_host.AddRow(L"a.tqv", RecFolderW());
  m_host.AddRow(L"b.tqv", RecFolderW());
  ASSERT_TRUE(StartBatch());
  const int pid = ReadPidFile(Dir() + "/verify.pid");
  ASSERT_GT(pid, 0);
  m_context->StopBatch();

  EXPECT_TRUE(IsGone(pid));
  EXPECT_EQ(Calls().size(), 1u);  // ffmpeg for a; b never started
  const auto logs = LogTexts();
  EXPECT_TRUE(Holds(logs, L"转码任务[a.tqv]失败(校验:已停止)."));
  EXPECT_TRUE(Holds(logs, L"转码任务[a.tqv]结束."));
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  std::ifstream earlier(RecDir() + "/a.avi");
  std::string text;
  std::getline(earlier, text);
  EXPECT_EQ(text, "earlier");
  EXPECT_FALSE(std::filesystem::exists(RecDir() + "/a.tqv.h265"));
  const auto records = m_host.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].reason, L"校验:已停止");
  EXPECT_EQ(records[1].reason, L"批处理已停止");
}

TEST_F(EngineTest, AConverterThatHangsIsEndedAndTheBatchGoesOn) {
  ReopenWith([](ConversionTiming& t) {
    t.stallLimitSeconds = 300;
    t.endGrace = 200ms;
  });
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteRecording("b.tqv", false);
  WriteScript("a.tqv", "hang\n");
  WriteScript("b.tqv", "out @@[cv]+b>##<Progress:100\\r\\n\n");
  m_host.AddRow(L"a.tqv", RecFolderW());
  m_host.AddRow(L"b.tqv", RecFolderW());
  m_clock->autoAdvance = true;  // a simulated second per watchdog pass
  RunBatch();
  const auto logs = LogTexts();
  const Strings expected{L"转码服务启动...",
                         L"转码任务[a.tqv]开始...",
                         L"转码任务[a.tqv]无响应,已停止.",
                         L"转码任务[a.tqv]失败(退出码143).",
                         L"转码任务[a.tqv]结束.",
                         L"转码任务[b.tqv]开始...",
                         L"转码任务[b.tqv]结束.",
                         L"转码服务结束..."};
  EXPECT_EQ(logs, expected);
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  EXPECT_EQ(m_host.Rows()[1].status, L"√");
}

TEST_F(EngineTest, AConverterThatWorksSilentlyIsNeverLimited) {
  // It uses the processor, writes nothing and makes no output file, for longer than the limit. A
  // simulated second passes per millisecond or so, so the limit spans a few hundred milliseconds
  // of real time, within which even a loaded machine lets the stand-in run.
  ReopenWith([](ConversionTiming& t) { t.stallLimitSeconds = 300; });
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteScript("a.tqv", "spin-until " + Dir() + "/go\nout @@[cv]+a>##<Progress:100\\r\\n\n");
  m_host.AddRow(L"a.tqv", RecFolderW());
  const std::int64_t start = m_clock->now.load();
  m_clock->autoAdvance = true;
  ASSERT_TRUE(StartBatch());
  ASSERT_TRUE(WaitUntil([&] { return m_clock->now.load() > start + 400; }));
  std::ofstream(Dir() + "/go").close();
  ASSERT_TRUE(WaitUntil([this] { return !m_context->IsBatchRunning(); }));
  m_context->StopBatch();
  for (const auto& l : LogTexts()) EXPECT_EQ(l.find(L"无响应"), std::wstring::npos);
  EXPECT_EQ(m_host.Rows()[0].status, L"√");
}

TEST_F(EngineTest, ARowThatIsNoLongerARegularFileIsSkipped) {
  InstallStandIn("ClipRemuxer");
  ASSERT_EQ(::mkfifo((RecDir() + "/fifo.tqv").c_str(), 0600), 0);
  m_host.AddRow(L"fifo.tqv", RecFolderW());
  RunBatch();  // returns: nothing opens the FIFO
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(LogTexts(), (Strings{L"转码服务启动...", L"转码任务[fifo.tqv]不是普通文件,已跳过.",
                                 L"转码服务结束..."}));
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
}

}  // namespace
