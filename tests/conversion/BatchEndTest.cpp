// The end of a batch: the monitor threads do not hold the batch's end for the rest of a watchdog
// pass, whether the last row ended or the batch was stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "EngineFixture.h"

namespace {

struct EndCase {
  const char* label;
  bool stop;  // the batch is stopped while its row converts (else the row ends by itself)
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.label;
}

class BatchEnd : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BatchEnd, FollowsTheLastRowWithoutWaitingOutAWatchdogPass) {
  // A pass of an hour, and an hour's patience with a monitor thread at the end: a watchdog that
  // slept on after the last row would hold the batch for an hour.
  ReopenWith([](ConversionTiming& t) {
    t.watchdogWakesOnStop = true;
    t.watchdogPeriod = std::chrono::hours(1);
    t.stopLimit = std::chrono::hours(1);
    t.endGrace = std::chrono::milliseconds(200);
  });
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteScript("a.tqv", GetParam().stop ? "pidfile " + Dir() + "/pid\nhang\n"
                                       : "out @@[cv]+a>##<Progress:100\\r\\n\nwrite RIFF\n");
  m_host.AddRow(L"a.tqv", RecFolderW());
  ASSERT_TRUE(StartBatch());
  if (GetParam().stop) {
    ASSERT_GT(ReadPidFile(Dir() + "/pid"), 0);
    m_context->RequestStop();
  }
  EXPECT_TRUE(WaitUntil([&] { return !m_context->IsBatchRunning(); }));
  const auto logs = LogTexts();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.back(), L"转码服务结束...");
  EXPECT_EQ(m_host.Rows()[0].status, GetParam().stop ? L"×" : L"√");
}

INSTANTIATE_TEST_SUITE_P(Table, BatchEnd,
                         ::testing::Values(EndCase{"the last row ends", false},
                                           EndCase{"the batch is stopped", true}));

}  // namespace
