// CRecMorphDlg with the engine and stand-in converters: a batch from a click, one batch at a
// time, closing during a batch, and the pipe-failure path.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "kernel/stop_signals.h"
#include "res/resource.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/ProcessGone.h"
#include "tests/support/StandInConverter.h"
#include "tests/support/TempFolder.h"
#include "ui/RecMorphDlg.h"

namespace fs = std::filesystem;

namespace {

ConversionTiming FastTiming() {
  // The real clock with a quick watchdog that looks for an ended converter from the start.
  ConversionTiming timing = ConversionTiming::Real();
  timing.watchdogPeriod = std::chrono::milliseconds(20);
  timing.exitCheckAfterSeconds = -1;
  return timing;
}

class CFailingPipeDlg : public CRecMorphDlg {
 public:
  using CRecMorphDlg::CRecMorphDlg;

 protected:
  bool OpenConversionContext() override { return false; }
};

class RecMorphDlgBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    // Stand-ins live under the build tree, never in a fixed system folder. Each recording's
    // content names the script its stand-in follows.
    temp = std::make_unique<testsupport::TempFolder>("batch", RECMORPH_TEST_WORK_DIR);
    dir = temp->Path();
    ASSERT_TRUE(testsupport::InstallStandIn(dir, "ClipRemuxer"));
    ASSERT_TRUE(testsupport::WriteStandInScript(dir, "ClipRemuxer", "run-input\n"));
    dlg = std::make_unique<CRecMorphDlg>(FastTiming(), [](kernel::MemoryStatus& s) {
      s = {1ull << 30, 1ull << 29, 50};
      return true;
    });
    dlg->SetToolFolder(dir.wstring());
    ASSERT_TRUE(dlg->Create());
  }
  void TearDown() override {
    dlg.reset();
    temp.reset();
  }
  void Recording(const std::string& name, const std::string& content) {
    std::ofstream(dir / name) << content;
    ASSERT_TRUE(dlg->AddRecordingPath((dir / name).wstring()));
  }
  void Click(int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

 public:
  // Serves the dialog's events until done() holds; false when it still does not after 20 s.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
  // The process id the stand-in wrote for recording name, once it is there.
  int PidOf(const std::string& name) {
    int pid = 0;
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(dir / (name + ".pid")); }));
    std::ifstream(dir / (name + ".pid")) >> pid;
    return pid;
  }
  int LogCount(const std::wstring& message) {
    int n = 0;
    for (int i = 0; i < dlg->LogList().GetCount(); ++i) {
      n += dlg->LogList().GetText(i).find(message) != std::wstring::npos;
    }
    return n;
  }
  // The index of the first (newest) log line that holds message, or -1.
  int LogIndex(const std::wstring& message) {
    for (int i = 0; i < dlg->LogList().GetCount(); ++i) {
      if (dlg->LogList().GetText(i).find(message) != std::wstring::npos) return i;
    }
    return -1;
  }
  bool Enabled(int id) { return dlg->GetDlgItem(id).IsWindowEnabled(); }

  MessageBoxRecorder boxes;
  std::unique_ptr<testsupport::TempFolder> temp;
  fs::path dir;
  std::unique_ptr<CRecMorphDlg> dlg;
};

}  // namespace

TEST_F(RecMorphDlgBatchTest, AClickConvertsEveryRowAndEnablesTheButtonsAgain) {
  Recording("a.tqv", "ok");
  Recording("b.tqv", "ok");
  Click(IDC_BTN_CONVERT);
  EXPECT_FALSE(Enabled(IDC_BTN_CONVERT));  // off before the worker runs
  ASSERT_TRUE(PumpUntil([&] { return !dlg->IsBatchRunning(); }));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(dlg->FileList().GetItemText(0, 1), L"√");
  EXPECT_EQ(dlg->FileList().GetItemText(1, 1), L"√");
  for (int id : {IDC_BTN_SELECT, IDC_BTN_CONVERT, IDC_BTN_DELETE, IDC_BTN_CLEAR}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  // The newest line is on top: the batch's end above its start.
  EXPECT_GE(LogIndex(L"转码服务启动..."), 0);
  EXPECT_LT(LogIndex(L"转码服务结束..."), LogIndex(L"转码服务启动..."));
  EXPECT_LT(LogIndex(L"转码任务[b.tqv]结束."), LogIndex(L"转码任务[a.tqv]结束."));
  EXPECT_TRUE(fs::exists(dir / "a.avi"));
}

TEST_F(RecMorphDlgBatchTest, ASecondClickWhileABatchRunsStartsNothing) {
  Recording("slow.tqv", "hang");
  Click(IDC_BTN_CONVERT);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(dir / "slow.tqv.pid"); }));
  EXPECT_TRUE(dlg->IsBatchRunning());
  // A click that reaches the handler although the button is off (a queued click).
  dlg->OnBnClickedConvert();
  dlg->OnBnClickedConvert();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(LogCount(L"转码服务启动..."), 1);
  EXPECT_FALSE(Enabled(IDC_BTN_CONVERT));
  EXPECT_FALSE(Enabled(IDC_BTN_CLEAR));
}

class RecMorphDlgCloseTest : public RecMorphDlgBatchTest,
                             public testing::WithParamInterface<const char*> {};

TEST_P(RecMorphDlgCloseTest, ClosingDuringABatchEndsTheConverterAndEveryEngineThread) {
  // GetParam(): "hang" honours SIGTERM, "ignore" ignores it and is ended by force after 2 s.
  Recording("slow.tqv", GetParam());
  Recording("next.tqv", "ok");
  Click(IDC_BTN_CONVERT);
  const int pid = PidOf("slow.tqv");
  ASSERT_GT(pid, 0);
  // Let statuses and log lines be in flight while the window goes.
  dlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
  dlg->DestroyWindow();
  EXPECT_FALSE(dlg->IsBatchRunning());
  EXPECT_TRUE(IsProcessGone(pid)) << "the converter is still running";
  EXPECT_FALSE(fs::exists(dir / "next.avi")) << "a further row was started";
  // Nothing reaches the dialog any more; destroying it now is safe (ASan watches this).
  dlg.reset();
  QCoreApplication::sendPostedEvents();
}

INSTANTIATE_TEST_SUITE_P(Converters, RecMorphDlgCloseTest, testing::Values("hang", "ignore"));

TEST_F(RecMorphDlgBatchTest, SigtermClosesTheDialogLikeItsCloseBox) {
  ASSERT_TRUE(kernel::InstallStopSignals({SIGTERM, SIGHUP}));
  dlg->CloseOnStopSignals();
  Recording("slow.tqv", "hang");
  Click(IDC_BTN_CONVERT);
  const int pid = PidOf("slow.tqv");
  ASSERT_GT(pid, 0);
  ::raise(SIGTERM);
  EXPECT_TRUE(PumpUntil([&] { return dlg->GetResult() == IDCANCEL; }));
  dlg->DestroyWindow();
  EXPECT_TRUE(IsProcessGone(pid));
  kernel::ResetStopSignals();
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
}

TEST_F(RecMorphDlgBatchTest, AFifoIsNotListedAndTheLogSaysWhy) {
  const fs::path fifo = dir / "live.tqv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(dlg->AddRecordingPath(fifo.wstring()));
  EXPECT_EQ(dlg->FileList().GetItemCount(), 0);
  ASSERT_EQ(dlg->LogList().GetCount(), 1);
  const std::wstring line = dlg->LogList().GetText(0);
  EXPECT_EQ(line.substr(24), L"文件[" + fifo.wstring() + L"]不是普通文件,未添加.");
}

TEST(RecMorphDlgPipeTest, APipeFailureShowsOneErrorBoxAndLeavesTheFiguresAtZero) {
  MessageBoxRecorder boxes;
  int reads = 0;
  CFailingPipeDlg dlg(FastTiming(), [&](kernel::MemoryStatus& s) {
    ++reads;
    s = {8ull << 30, 4ull << 30, 50};
    return true;
  });
  ASSERT_TRUE(dlg.Create());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, L"初始化信息管道信息失败.");
  EXPECT_EQ(boxes.boxes[0].caption, L"错误");
  EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_TOTAL_MEM).GetWindowText(), L"0");
  EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_FREE_MEM).GetWindowText(), L"0");
  // No timer was set: killing timer 1 finds none.
  EXPECT_FALSE(dlg.KillTimer(1));
  // The dialog stays usable for listing files.
  EXPECT_TRUE(dlg.AddRecordingPath(L"/rec/a.tqv"));
  // A press of 转码 only logs that no batch can run, and leaves the four buttons on.
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_CONVERT, BN_CLICKED), 0);
  ASSERT_TRUE(RecMorphDlgBatchTest::PumpUntil(
      [&] { return !dlg.IsBatchRunning() && dlg.LogList().GetCount() == 1; }));
  EXPECT_EQ(dlg.LogList().GetText(0).substr(24), L"初始化信息管道信息失败.");
  for (int id : {IDC_BTN_SELECT, IDC_BTN_CONVERT, IDC_BTN_DELETE, IDC_BTN_CLEAR}) {
    EXPECT_TRUE(dlg.GetDlgItem(id).IsWindowEnabled()) << id;
  }
}

TEST_F(RecMorphDlgBatchTest, TheLastBatchsReportIsSavedFromTheLog) {
  std::string error;
  EXPECT_FALSE(dlg->SaveBatchReport((dir / "none.csv").wstring(), &error));
  EXPECT_EQ(error, "cannot write the report " + (dir / "none.csv").string() + ": no batch has run");
  EXPECT_FALSE(fs::exists(dir / "none.csv"));

  Recording("a.tqv", "ok");
  Recording("b.tqv", "fail");
  Click(IDC_BTN_CONVERT);
  ASSERT_TRUE(PumpUntil([&] { return !dlg->IsBatchRunning(); }));
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(dlg->BatchRecords().size(), 2u);
  // A second batch skips the converted row, and its report lists it as skipped.
  Click(IDC_BTN_CONVERT);
  ASSERT_TRUE(PumpUntil([&] { return !dlg->IsBatchRunning(); }));
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(dlg->BatchRecords().size(), 2u);
  EXPECT_TRUE(dlg->BatchRecords()[0].skipped);
  EXPECT_EQ(dlg->BatchRecords()[1].status, L"×");

  // The log's menu offers the report once a batch has started.
  const auto menu = dlg->LogMenu(-1);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[2].text, L"保存批处理报告...");
  EXPECT_TRUE(menu[2].enabled);
  ASSERT_TRUE(dlg->SaveBatchReport((dir / "report.json").wstring(), &error)) << error;
  std::ifstream in(dir / "report.json");
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"recording\": \"" + (dir / "a.tqv").string() + "\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"skipped\": true"), std::string::npos) << json;
  EXPECT_FALSE(dlg->SaveBatchReport((dir / "no" / "report.csv").wstring(), &error));
  EXPECT_NE(error.find((dir / "no" / "report.csv").string()), std::string::npos) << error;
}
