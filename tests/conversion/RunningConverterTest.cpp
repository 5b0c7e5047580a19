// The running converter on its own: a stop either prevents a launch or finds the child, a child
// asked to end is ended (by force after the grace), the monitors see a published child only while
// the worker waits for it, and the child is let go.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "conversion/RunningConverter.h"
#include "kernel/text_conv.h"

namespace {

using namespace std::chrono_literals;
using Launch = CRunningConverter::LaunchResult;

class RunningConverterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallStandIn("ClipRemuxer");
  }
  // The stand-in converter on input (its script is input + ".do").
  std::vector<std::wstring> Argv(const std::string& input) const {
    return {kernel::NarrowToWide(ToolDir() + "/ClipRemuxer"),
            kernel::NarrowToWide(Dir() + "/" + input), L"out"};
  }

  CRunningConverter m_converter{200ms};
};

TEST_F(RunningConverterTest, RunsAChildToItsEndAndLetsItGo) {
  WriteScript("a", "exit 7\n");
  ASSERT_EQ(m_converter.Launch(Argv("a"), {}), Launch::kStarted);
  int slices = 0;
  EXPECT_EQ(m_converter.WaitForExit([&] { ++slices; }), 7);
  EXPECT_GE(slices, 1);  // the last look after the end at least
  EXPECT_FALSE(m_converter.Release());
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(RunningConverterTest, AProgramThatCannotStartIsAFailedLaunch) {
  EXPECT_EQ(m_converter.Launch({kernel::NarrowToWide(ToolDir() + "/none")}, {}), Launch::kFailed);
  // Nothing is held: a stop finds no child, and the next launch works.
  m_converter.EndStalled();
  WriteScript("a", "exit 0\n");
  ASSERT_EQ(m_converter.Launch(Argv("a"), {}), Launch::kStarted);
  EXPECT_EQ(m_converter.WaitForExit(nullptr), 0);
  EXPECT_FALSE(m_converter.Release());  // the launch cleared the earlier end request
}

TEST_F(RunningConverterTest, AStopPreventsEveryLaterLaunchUntilCleared) {
  m_converter.RequestStop();
  EXPECT_TRUE(m_converter.StopRequested());
  EXPECT_EQ(m_converter.Launch(Argv("a"), {}), Launch::kStopped);
  EXPECT_TRUE(Calls().empty());
  m_converter.ClearStop();
  EXPECT_FALSE(m_converter.StopRequested());
  ASSERT_EQ(m_converter.Launch(Argv("a"), {}), Launch::kStarted);
  EXPECT_EQ(m_converter.WaitForExit(nullptr), 0);
  EXPECT_FALSE(m_converter.Release());
}

// A child asked to end while the worker waits: politely, by force when it does not listen.
struct EndCase {
  const char* label;
  bool stall;        // the watchdog's end request (else a stop)
  bool ignoresTerm;  // the child must be ended by force after the grace
  int exitCode;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.label;
}

class EndTheChild : public RunningConverterTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTheChild, WhileTheWorkerWaits) {
  const EndCase& c = GetParam();
  WriteScript(
      "a", std::string(c.ignoresTerm ? "ignore-term\n" : "") + "pidfile " + Dir() + "/pid\nhang\n");
  ASSERT_EQ(m_converter.Launch(Argv("a"), {}), Launch::kStarted);
  const int pid = ReadPidFile(Dir() + "/pid");
  std::thread requester([&] {
    if (c.stall) {
      m_converter.EndStalled();
    } else {
      m_converter.RequestStop();
    }
  });
  EXPECT_EQ(m_converter.WaitForExit(nullptr), c.exitCode);
  requester.join();
  EXPECT_TRUE(m_converter.Release());
  EXPECT_TRUE(IsGone(pid));
  // A stall ends one child; a stop ends the batch.
  EXPECT_EQ(m_converter.StopRequested(), !c.stall);
}

INSTANTIATE_TEST_SUITE_P(Table, EndTheChild,
                         ::testing::Values(EndCase{"stop, honoured", false, false, 128 + SIGTERM},
                                           EndCase{"stop, ignored", false, true, 128 + SIGKILL},
                                           EndCase{"stall, honoured", true, false, 128 + SIGTERM},
                                           EndCase{"stall, ignored", true, true, 128 + SIGKILL}));

TEST_F(RunningConverterTest, AStopRacingALaunchEitherPreventsItOrEndsTheChild) {
  WriteScript("a", "hang\n");
  for (int i = 0; i < 10; ++i) {
    m_converter.ClearStop();
    std::thread stopper([this] { m_converter.RequestStop(); });
    const Launch launch = m_converter.Launch(Argv("a"), {});
    if (launch == Launch::kStarted) {
      // The stop came after the launch, under the same lock: it found the child and asked it to
      // end (a child it missed would hang here for ever).
      stopper.join();
      EXPECT_EQ(m_converter.WaitForExit(nullptr), 128 + SIGTERM) << i;
      EXPECT_TRUE(m_converter.Release()) << i;
    } else {
      EXPECT_EQ(launch, Launch::kStopped) << i;
      stopper.join();
    }
  }
}

TEST_F(RunningConverterTest, MonitorsSeeThePublishedChildOnlyWhileTheWorkerWaits) {
  WriteScript("a", "await " + Dir() + "/go\nexit 4\n");
  kernel::Event done(kernel::Event::ResetPolicy::kAutomatic,
                     kernel::Event::InitialState::kNotSignaled);
  ASSERT_EQ(m_converter.Launch(Argv("a"), {}), Launch::kStarted);
  bool described = false;
  m_converter.Publish([&] { described = true; });
  EXPECT_TRUE(described);
  {
    std::lock_guard<std::mutex> lock(g_csConvertProcess);
    EXPECT_EQ(g_bConverting.load(), 1);
    ASSERT_NE(g_hConvertProcess, nullptr);
    EXPECT_EQ(g_hConvertProcess->GetExitCode(), kernel::kStillActive);
  }
  // A monitor's part: once the child has ended, clear the flag and release the worker.
  std::thread monitor([&] {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(g_csConvertProcess);
        if (g_hConvertProcess->GetExitCode() != kernel::kStillActive) {
          g_bConverting = 0;
          done.Signal();
          break;
        }
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  std::thread go([&] {
    std::this_thread::sleep_for(20ms);
    std::ofstream(Dir() + "/go").close();
  });
  const int exitCode = m_converter.WaitForConversion(done);
  monitor.join();
  go.join();
  EXPECT_EQ(exitCode, 4);
  EXPECT_EQ(g_bConverting.load(), 0);
  EXPECT_FALSE(m_converter.Release());
}

}  // namespace
