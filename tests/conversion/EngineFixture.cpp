#include "EngineFixture.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "kernel/text_conv.h"
#include "tests/ProcessGone.h"
#include "tests/support/RecordingWriter.h"
#include "tests/support/StandInConverter.h"

using namespace std::chrono_literals;

void EngineTest::SetUp() {
  m_temp = std::make_unique<testsupport::TempFolder>("rm_engine");
  m_dir = m_temp->Utf8();
  std::filesystem::create_directories(ToolDir());
  std::filesystem::create_directories(RecDir());
  ::setenv("RECMORPH_STANDIN_DIR", m_dir.c_str(), 1);

  ConversionTiming timing;
  auto clock = m_clock;
  timing.now = [clock] { return clock->now.load(); };
  // The two monitors are told apart by their sleep length: the watchdog's period is 1000ms and the
  // reader's pace is 1ms. A watchdog sleep of 1000ms adds 1000/1000 = 1 whole second when
  // autoAdvance is set, yet really sleeps only 1ms. The reader's sleep first blocks while
  // HoldReader holds it.
  timing.sleep = [clock](std::chrono::milliseconds d) {
    if (d >= 1000ms) {
      if (clock->autoAdvance) clock->now += d.count() / 1000;
      std::this_thread::sleep_for(1ms);
      ++clock->watchdogPasses;
    } else {
      clock->WaitWhileReaderHeld();
      std::this_thread::sleep_for(d);
      ++clock->readerPasses;
    }
  };
  timing.watchdogPeriod = 1000ms;
  timing.readerPace = 1ms;
  timing.stopLimit = 5000ms;
  timing.stallLimitSeconds = 0;
  m_timing = timing;
  // An empty change opens the first context with m_timing as it stands.
  ReopenWith([](ConversionTiming&) {});
}

void EngineTest::ReopenWith(const std::function<void(ConversionTiming&)>& change) {
  if (m_context) m_context->CloseContext();
  ConversionTiming timing = m_timing;
  change(timing);
  m_context = std::make_unique<CConversionContext>(m_host, timing);
  m_context->SetToolFolder(kernel::NarrowToWide(ToolDir()));
  ASSERT_TRUE(m_context->OpenContext());
}

void EngineTest::WaitForMonitorPasses() {
  const auto reader = m_clock->readerPasses.load();
  const auto watchdog = m_clock->watchdogPasses.load();
  ASSERT_TRUE(WaitUntil([&] {
    return m_clock->readerPasses.load() >= reader + 2 &&
           m_clock->watchdogPasses.load() >= watchdog + 2;
  }));
}

bool EngineTest::IsGone(int pid) {
  return IsProcessGone(pid);
}

int EngineTest::ReadPidFile(const std::string& path) {
  int pid = 0;
  // EXPECT rather than ASSERT: on timeout the failure is recorded and the value last read is
  // returned, which is 0 when nothing parsed.
  EXPECT_TRUE(WaitUntil([&] {
    std::ifstream f(path);
    return static_cast<bool>(f >> pid);
  }));
  return pid;
}

void EngineTest::TearDown() {
  // The context is closed and dropped before m_temp is deleted, because its tool folder lies
  // inside the temporary folder.
  if (m_context) m_context->CloseContext();
  m_context.reset();
  m_temp.reset();
}

std::wstring EngineTest::RecFolderW() const {
  return kernel::NarrowToWide(RecDir() + "/");
}

void EngineTest::InstallStandIn(const std::string& name) {
  ASSERT_TRUE(testsupport::InstallStandIn(ToolDir(), name));
}

void EngineTest::WriteRecording(const std::string& fileName, bool h265) {
  ASSERT_TRUE(testsupport::WriteRecording(
      RecDir() + "/" + fileName, h265 ? testsupport::Codec::kH265 : testsupport::Codec::kH264));
}

void EngineTest::WriteScript(const std::string& inputFileName, const std::string& script) {
  // Not checked: a test may give a name too long for a script of its own on purpose.
  testsupport::WriteStandInScript(m_dir, inputFileName, script);
}

std::vector<std::vector<std::string>> EngineTest::Calls() const {
  return testsupport::StandInCalls(m_dir);
}

void EngineTest::RunBatch() {
  ASSERT_TRUE(StartBatch());
  ASSERT_TRUE(WaitUntil([this] { return !m_context->IsBatchRunning(); }));
  // The batch has already ended; StopBatch only joins its worker.
  m_context->StopBatch();
}

bool EngineTest::WaitUntil(const std::function<bool()>& pred) {
  // Uses the steady clock, not the FakeClock, so autoAdvance and hand-set times never shorten this
  // deadline.
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::vector<std::wstring> EngineTest::LogTexts(bool withMinuteLines) {
  static const std::wregex stamp(LR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{4})");
  std::vector<std::wstring> texts;
  for (const auto& line : m_host.Logs()) {
    EXPECT_TRUE(std::regex_search(line, stamp)) << kernel::WideToNarrow(line).value_or("?");
    // The stamp "YYYY-MM-DD HH:MM:SS.ffff" is 10+1+8+1+4 = 24 characters long. A line shorter than
    // that is kept whole, and has already failed the EXPECT above.
    const std::wstring text = line.size() >= 24 ? line.substr(24) : line;
    if (withMinuteLines || !IsMinuteLine(text)) texts.push_back(text);
  }
  return texts;
}
