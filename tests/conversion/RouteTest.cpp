// The row loop as the route interface sees it: a route of the tests' own proves that the loop calls
// a route's steps in their order, acts on each of its verdicts, and knows nothing of the routes by
// name; one table fails a row at each step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "conversion/ConversionRoute.h"
#include "conversion/RouteChoice.h"
#include "conversion/RunningConverter.h"
#include "kernel/text_conv.h"

namespace {

using Strings = std::vector<std::wstring>;
using Steps = std::vector<std::string>;

// What a stand-in route answers at each step.
struct RouteAnswers {
  std::wstring refuse;                  // CheckBeforeLaunch: empty lets the row go on
  bool keep = true;                     // KeepEarlierOutput
  bool speaksProtocol = true;           // SpeaksProtocol
  std::string program = "ClipRemuxer";  // the converter in the tool folder (a stand-in)
  bool sound = true;                    // CheckOutput's verdict
  std::string failure;                  // CheckOutput's failure when not sound
  // Run at the start of CheckBeforeLaunch and KeepEarlierOutput (for example a stop request).
  std::function<void()> atCheck;
  std::function<void()> atKeep;
};

// The steps the loop called, in order (the worker writes them; tests read them after the batch).
struct StepLog {
  std::mutex mutex;
  Steps steps;
  void Add(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex);
    steps.push_back(step);
  }
  Steps Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return steps;
  }
};

// A route of the tests' own: runs a stand-in converter on the recording and answers as told. Its
// CheckOutput names the codec the converter reported ("said:<codec>") and answers facts of its own,
// so that the record shows which of the two the loop took.
class StandInRoute : public IConversionRoute {
 public:
  StandInRoute(RouteRow row, std::string toolFolder, RouteAnswers answers,
               std::shared_ptr<StepLog> log)
      : m_row(std::move(row)),
        m_toolFolder(std::move(toolFolder)),
        m_answers(std::move(answers)),
        m_log(std::move(log)) {}

  std::wstring ReportName() const override { return L"stand-in"; }
  std::wstring CheckBeforeLaunch() override {
    m_log->Add("CheckBeforeLaunch");
    if (m_answers.atCheck) m_answers.atCheck();
    return m_answers.refuse;
  }
  ConverterCommand Command() const override {
    m_log->Add("Command");
    ConverterCommand command;
    command.argv = {kernel::NarrowToWide(m_toolFolder + "/" + m_answers.program), m_row.recording,
                    m_row.output};
    command.commandLine = L"stand-in " + m_row.recording;
    return command;
  }
  bool SpeaksProtocol() const override { return m_answers.speaksProtocol; }
  bool KeepEarlierOutput() override {
    m_log->Add("KeepEarlierOutput");
    if (m_answers.atKeep) m_answers.atKeep();
    return m_answers.keep;
  }
  OutputCheck CheckOutput(CRunningConverter& /*converter*/, const AviFacts& said) override {
    m_log->Add("CheckOutput said:" + said.codec);
    OutputCheck check;
    check.sound = m_answers.sound;
    check.facts.verified = m_answers.sound;
    check.facts.failure = m_answers.failure;
    if (m_answers.sound) {
      check.facts.codec = "ROUTE";
      check.facts.frames = 7;
    }
    return check;
  }
  void Finish(bool succeeded) override { m_log->Add(succeeded ? "Finish(true)" : "Finish(false)"); }

 private:
  const RouteRow m_row;
  const std::string m_toolFolder;
  const RouteAnswers m_answers;
  const std::shared_ptr<StepLog> m_log;
};

class StandInRouteTest : public EngineTest {
 protected:
  // Every row from now on takes a stand-in route with these answers. The chooser notes the rows it
  // was asked about and gives each recording the size 42.
  void UseStandInRoute(const RouteAnswers& answers) {
    m_context->SetRouteChooser(
        [this, answers](CProbeTarget&, const ConverterTools& tools, const RouteRow& row) {
          m_chosenFor.push_back(row);
          m_tools = tools;
          ChosenRoute chosen;
          chosen.route = std::make_unique<StandInRoute>(row, ToolDir(), answers, m_steps);
          chosen.recording.size = 42;
          return chosen;
        });
  }

  std::shared_ptr<StepLog> m_steps = std::make_shared<StepLog>();
  std::vector<RouteRow> m_chosenFor;  // worker thread during a batch, the test afterwards
  ConverterTools m_tools;
};

TEST_F(StandInRouteTest, TheLoopCallsTheStepsInOrderAndTakesTheRoutesVerdicts) {
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteScript("a.tqv",
              "out @@[cv]=avi H264 320x240, 3 frames, 0.120 s, 4096 bytes\\r\\n"
              "@@[cv]+a>##<Progress:100\\r\\n\n");
  m_host.AddRow(L"a.tqv", RecFolderW());
  UseStandInRoute({});
  RunBatch();

  // The route was chosen for the row with its paths, and given the batch's converters.
  ASSERT_EQ(m_chosenFor.size(), 1u);
  EXPECT_EQ(m_chosenFor[0].name, L"a.tqv");
  EXPECT_EQ(m_chosenFor[0].recording, RecFolderW() + L"a.tqv");
  EXPECT_EQ(m_chosenFor[0].output, RecFolderW() + L"a.avi");
  EXPECT_EQ(kernel::WideToNarrow(m_tools.clipRemuxer).value(), ToolDir() + "/ClipRemuxer");
  // Each step once, in order; the converter's own facts reached the route's check.
  EXPECT_EQ(m_steps->Get(), (Steps{"CheckBeforeLaunch", "Command", "KeepEarlierOutput",
                                   "CheckOutput said:H264", "Finish(true)"}));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{ToolDir() + "/ClipRemuxer", RecDir() + "/a.tqv",
                                                RecDir() + "/a.avi"}));
  EXPECT_EQ(LogTexts(), (Strings{L"转码服务启动...", L"转码任务[a.tqv]开始...",
                                 L"转码任务[a.tqv]结束.", L"转码服务结束..."}));
  EXPECT_EQ(m_host.Rows()[0].status, L"√");
  // The record names the route and holds the facts its check answered, not the converter's.
  const auto records = m_host.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].route, L"stand-in");
  EXPECT_EQ(records[0].recordingSize, 42);
  EXPECT_EQ(records[0].codec, "ROUTE");
  EXPECT_EQ(records[0].frames, 7);
  EXPECT_EQ(records[0].status, L"√");
}

// One row with a stand-in route: where it ends, and what the loop made of it.
struct RouteOutcomeCase {
  const char* label;
  RouteAnswers answers;
  const char* script;     // the stand-in converter's script
  Steps steps;            // the route's steps the loop called
  bool launched;          // the converter ran
  Strings lines;          // the row's log lines
  const wchar_t* status;  // the row's final status
  const wchar_t* reason;  // the record's reason
};

void PrintTo(const RouteOutcomeCase& c, std::ostream* os) {
  *os << c.label;
}

RouteAnswers Refusing() {
  RouteAnswers a;
  a.refuse = L"没有视频流";
  return a;
}
RouteAnswers NotKeeping() {
  RouteAnswers a;
  a.keep = false;
  return a;
}
RouteAnswers MissingProgram() {
  RouteAnswers a;
  a.program = "no-such-converter";
  return a;
}
RouteAnswers Unsound() {
  RouteAnswers a;
  a.sound = false;
  a.failure = "帧数不符";
  return a;
}
RouteAnswers Silent() {
  RouteAnswers a;
  a.speaksProtocol = false;
  return a;
}

const Steps kAllFailing{"CheckBeforeLaunch", "Command", "KeepEarlierOutput", "Finish(false)"};

class RouteOutcome : public StandInRouteTest,
                     public ::testing::WithParamInterface<RouteOutcomeCase> {};

TEST_P(RouteOutcome, EndsTheRowAtTheRightStep) {
  const RouteOutcomeCase& c = GetParam();
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteScript("a.tqv", c.script);
  m_clock->autoAdvance = true;  // a converter without a final report is noticed by the time checks
  m_host.AddRow(L"a.tqv", RecFolderW());
  UseStandInRoute(c.answers);
  RunBatch();

  EXPECT_EQ(m_steps->Get(), c.steps);
  EXPECT_EQ(Calls().size(), c.launched ? 1u : 0u);
  Strings own;
  for (const auto& l : LogTexts()) {
    if (l.rfind(L"错误信息:", 0) != 0) own.push_back(l);
  }
  Strings expected{L"转码服务启动..."};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  expected.push_back(L"转码服务结束...");
  EXPECT_EQ(own, expected);
  EXPECT_EQ(m_host.Rows()[0].status, c.status);
  const auto records = m_host.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].route, L"stand-in");
  EXPECT_EQ(records[0].status, c.status);
  EXPECT_EQ(records[0].reason, c.reason);
  // A row that failed takes no facts of an output.
  if (std::wstring(c.status) == L"×") {
    EXPECT_TRUE(records[0].codec.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteOutcome,
    ::testing::Values(
        RouteOutcomeCase{"refused before the launch",
                         Refusing(),
                         "",
                         {"CheckBeforeLaunch", "Finish(false)"},
                         false,
                         {L"转码任务[a.tqv]失败(没有视频流).", L"转码任务[a.tqv]结束."},
                         L"×",
                         L"没有视频流"},
        RouteOutcomeCase{"earlier output not kept",
                         NotKeeping(),
                         "",
                         kAllFailing,
                         false,
                         {L"转码任务[a.tqv]失败(无法移开原有的输出文件).", L"转码任务[a.tqv]结束."},
                         L"×",
                         L"无法移开原有的输出文件"},
        RouteOutcomeCase{"converter missing",
                         MissingProgram(),
                         "",
                         kAllFailing,
                         false,
                         {L"转码任务[a.tqv]启动失败.", L"转码任务[a.tqv]结束."},
                         L"×",
                         L"启动失败"},
        RouteOutcomeCase{
            "converter fails",
            {},
            "exit 3\n",
            kAllFailing,
            true,
            {L"转码任务[a.tqv]开始...", L"转码任务[a.tqv]失败(退出码3).", L"转码任务[a.tqv]结束."},
            L"×",
            L"退出码3"},
        RouteOutcomeCase{
            "converter reports an error",
            {},
            "out @@[cv]-坏了\\r\\n\nexit 0\n",
            kAllFailing,
            true,
            {L"转码任务[a.tqv]开始...", L"转码任务[a.tqv]失败.", L"转码任务[a.tqv]结束."},
            L"×",
            L"坏了"},
        RouteOutcomeCase{"output not sound",
                         Unsound(),
                         "out @@[cv]+a>##<Progress:100\\r\\n\nexit 0\n",
                         {"CheckBeforeLaunch", "Command", "KeepEarlierOutput",
                          "CheckOutput said:", "Finish(false)"},
                         true,
                         {L"转码任务[a.tqv]开始...", L"转码任务[a.tqv]失败(校验:帧数不符).",
                          L"转码任务[a.tqv]结束."},
                         L"×",
                         L"校验:帧数不符"},
        // A converter that does not speak the protocol writes to the null device: an error report
        // or a fact of its output cannot reach the row.
        RouteOutcomeCase{"silent converter's words do not count",
                         Silent(),
                         "out @@[cv]=avi H264 1x1, 1 frames, 0.040 s, 1 bytes\\r\\n"
                         "@@[cv]-坏了\\r\\n\nexit 0\n",
                         {"CheckBeforeLaunch", "Command", "KeepEarlierOutput",
                          "CheckOutput said:", "Finish(true)"},
                         true,
                         {L"转码任务[a.tqv]开始...", L"转码任务[a.tqv]结束."},
                         L"√",
                         L""}));

// A stop that comes while a route prepares its row: the converter is never launched, the route
// still settles its files, the row fails as stopped without an end line, and no further row starts.
struct StopBeforeLaunchCase {
  const char* label;
  bool atCheck;  // the stop comes during CheckBeforeLaunch (which refuses) or KeepEarlierOutput
};

void PrintTo(const StopBeforeLaunchCase& c, std::ostream* os) {
  *os << c.label;
}

class StopBeforeLaunch : public StandInRouteTest,
                         public ::testing::WithParamInterface<StopBeforeLaunchCase> {};

TEST_P(StopBeforeLaunch, PreventsTheLaunch) {
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteRecording("b.tqv", false);
  m_host.AddRow(L"a.tqv", RecFolderW());
  m_host.AddRow(L"b.tqv", RecFolderW());
  CConversionContext* context = m_context.get();
  RouteAnswers answers;
  if (GetParam().atCheck) {
    answers.refuse = L"没有视频流";  // refused only because a stop cut its probe short
    answers.atCheck = [context] { context->RequestStop(); };
  } else {
    answers.atKeep = [context] { context->RequestStop(); };
  }
  UseStandInRoute(answers);
  RunBatch();

  EXPECT_EQ(m_steps->Get(), kAllFailing);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(m_chosenFor.size(), 1u);  // b was never reached
  EXPECT_EQ(LogTexts(), (Strings{L"转码服务启动...", L"转码服务结束..."}));
  const auto records = m_host.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].status, L"×");
  EXPECT_EQ(records[0].reason, L"已停止");
  EXPECT_EQ(records[1].reason, L"批处理已停止");
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
}

INSTANTIATE_TEST_SUITE_P(Table, StopBeforeLaunch,
                         ::testing::Values(StopBeforeLaunchCase{"during the check", true},
                                           StopBeforeLaunchCase{"while keeping the output",
                                                                false}));

}  // namespace
