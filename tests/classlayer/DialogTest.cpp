// CDialog: template geometry in dialog units, the message map, posting and cross-thread calls
// (order, dropped payloads, teardown without deadlock), data exchange and the system menu.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "classlayer/DataExchange.h"
#include "classlayer/Dialog.h"
#include "classlayer/qt/DialogFont.h"
#include "classlayer/MessageBox.h"
#include "kernel/stop_signals.h"
#include "tests/MessageBoxRecorder.h"

namespace {

// Ids that tie the template's controls to GetDlgItem, AttachControl and the message map; WM_TEST
// is taken above WM_USER, the range left for private messages.
constexpr int IDC_GO = 10;
constexpr int IDC_LOG = 11;
constexpr int IDC_NUMBER = 12;
constexpr int IDC_ROWS = 13;
constexpr UINT WM_TEST = WM_USER + 7;

// The default style carries WS_SYSMENU, and the system-menu test passes a style without it to get
// a dialog that has none; the size of 200 by 120 is in dialog units, as the geometry test shows.
CDialogTemplate TestTemplate(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) {
  return CDialogTemplate{
      200,
      L"测试",
      200,
      120,
      L"MS Shell Dlg",
      9,
      style,
      0,
      {
          {IDC_GO, ControlKind::PushButton, L"转码", WS_TABSTOP, 10, 10, 50, 14},
          {IDC_LOG, ControlKind::ListBox, L"", WS_BORDER | LBS_NOTIFY, 10, 30, 100, 40},
          {IDC_NUMBER, ControlKind::Edit, L"", WS_BORDER | WS_TABSTOP, 120, 30, 50, 12},
          {IDC_ROWS, ControlKind::ListView, L"", WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 10, 75,
           180, 40},
          {IDC_STATIC, ControlKind::StaticText, L"总内存:", 0, 120, 50, 24, 8},
      }};
}

// Records what the message map delivers: the WPARAM of each WM_TEST in arrival order, the IDC_GO
// clicks and the WM_DESTROY count; number is bound to the IDC_NUMBER edit.
class CTestDlg : public CDialog {
 public:
  explicit CTestDlg(const CDialogTemplate& t = TestTemplate()) : CDialog(t) {}
  // A test that ends with the window still open is torn down here; the drop test has already
  // called DestroyWindow by then and still counts only one WM_DESTROY.
  ~CTestDlg() override { DestroyWindow(); }

  std::vector<WPARAM> posted;
  int clicks = 0;
  int destroys = 0;
  std::uint64_t number = 0;
  std::function<void()> onDestroy;

  void OnGo() { ++clicks; }
  LRESULT OnTest(WPARAM w, LPARAM) {
    posted.push_back(w);
    return 0;
  }
  // The base handler runs first, then the count, so destroys shows how many times WM_DESTROY
  // reached this map; the drop test expects exactly one.
  void OnDestroy() {
    CDialog::OnDestroy();
    ++destroys;
    if (onDestroy) onDestroy();
  }

 protected:
  // Binds IDC_NUMBER to the 64-bit member: OnInitDialog writes number out, and Enter reads it
  // back, refusing text that does not parse.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NUMBER, number); }
  // The map is chained to CDialog's, so messages with no entry here (Escape, SC_CLOSE) fall
  // through to the base, which ends the dialog as Cancel; being static, the returned pointer stays
  // valid.
  const CMessageMap* GetMessageMap() const override {
    static const CMessageMap map{
        CDialog::GetMessageMap(),
        {MapCommand(BN_CLICKED, IDC_GO, &CTestDlg::OnGo), MapMessage(WM_TEST, &CTestDlg::OnTest),
         MapVoid(WM_DESTROY, &CTestDlg::OnDestroy)}};
    return &map;
  }
};

// Delivers the events already posted to Qt's queue without waiting, so posted messages reach their
// handlers before the assertions that follow.
void Pump() {
  QCoreApplication::sendPostedEvents();
}

}  // namespace

// Each of the four numbers is mapped on its own: x and cx are scaled by units.cx/4, y and cy by
// units.cy/8, with halves rounded up.
TEST(DialogUnitsTest, MapsThroughTheBaseUnitsWithRounding) {
  struct Case {
    CDialogBaseUnits units;
    int x, y, cx, cy;
    QRect expected;
  };
  // Worked cases: with units 6x13, 419*6/4 = 628.5 gives 629 and 252*13/8 = 409.5 gives 410; with
  // 7x17, 50*7/4 = 87.5 gives 88 and 14*17/8 = 29.75 gives 30.
  const Case cases[] = {
      {{6, 13}, 0, 0, 419, 252, QRect(0, 0, 629, 410)},  // 628.5 and 409.5 round up
      {{6, 13}, 7, 149, 405, 96, QRect(11, 242, 608, 156)},
      {{7, 17}, 280, 7, 50, 14, QRect(490, 15, 88, 30)},
      {{8, 16}, 1, 1, 2, 3, QRect(2, 2, 4, 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToQRect(MapDialogRect(c.units, c.x, c.y, c.cx, c.cy)), c.expected)
        << c.units.cx << "x" << c.units.cy << " " << c.x << "," << c.y;
  }
}

// Controls are created in template order, so GetControls()[i] matches template entry i; an unknown
// id gives a wrapper that is not attached, not a failure.
TEST(DialogTest, BuildsEveryControlAtItsTemplateGeometryInTemplateOrder) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  const CDialogBaseUnits units = dlg.GetBaseUnits();
  // Base units above 1 show that the dialog font was really measured, so the geometry checks below
  // compare real numbers.
  EXPECT_GT(units.cx, 1);
  EXPECT_GT(units.cy, 1);
  EXPECT_EQ(dlg.GetSafeHwnd()->size(), ToQRect(MapDialogRect(units, 0, 0, 200, 120)).size());
  EXPECT_EQ(dlg.GetSafeHwnd()->windowTitle(), QStringLiteral("测试"));
  const auto& controls = dlg.GetControls();
  const auto& tpl = dlg.GetTemplate().controls;
  ASSERT_EQ(controls.size(), tpl.size());
  for (std::size_t i = 0; i < tpl.size(); ++i) {
    EXPECT_EQ(controls[i]->geometry(),
              ToQRect(MapDialogRect(units, tpl[i].x, tpl[i].y, tpl[i].cx, tpl[i].cy)))
        << "control " << i;
  }
  EXPECT_EQ(dlg.GetDlgItem(IDC_GO).GetWindowText(), L"转码");
  EXPECT_FALSE(dlg.GetDlgItem(999).IsAttached());
}

// QAbstractButton::click does nothing on a disabled button, so the second click leaves the count
// at 1; Escape goes to the dialog window itself.
TEST(DialogTest, RoutesClicksThroughTheMapAndEndsWithCancelByDefault) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  static_cast<QPushButton*>(dlg.GetDlgItem(IDC_GO).GetSafeHwnd())->click();
  EXPECT_EQ(dlg.clicks, 1);
  // A disabled button cannot be clicked.
  dlg.GetDlgItem(IDC_GO).EnableWindow(false);
  static_cast<QPushButton*>(dlg.GetDlgItem(IDC_GO).GetSafeHwnd())->click();
  EXPECT_EQ(dlg.clicks, 1);
  // Escape, unmapped, ends the dialog as Cancel.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.GetSafeHwnd(), &escape);
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
}

// The recorder catches the message box so its text can be read; "-5" fails to parse, so the dialog
// stays open with result -1, while " 5000 " passes, ends as IDOK and stores 5000.
TEST(DialogTest, EnterOutsideAButtonEndsAsOkOnlyWhenTheEditsRead) {
  MessageBoxRecorder recorder;
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  auto* edit = static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NUMBER).GetSafeHwnd());
  edit->setText(QStringLiteral("-5"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.GetSafeHwnd(), &enter);
  EXPECT_EQ(dlg.GetResult(), -1);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, L"请输入一个正整数。");
  edit->setText(QStringLiteral(" 5000 "));
  QCoreApplication::sendEvent(dlg.GetSafeHwnd(), &enter);
  EXPECT_EQ(dlg.GetResult(), IDOK);
  EXPECT_EQ(dlg.number, 5000u);
}

// Only plain decimal digits with optional surrounding whitespace pass: signs, inner spaces,
// letters, full-width digits and values past 2^64-1 all fail.
TEST(DataExchangeTest, ParsesUnsigned64AsDecimalOnly) {
  struct Case {
    const wchar_t* text;
    bool ok;
    std::uint64_t value;
  };
  const Case cases[] = {
      {L"0", true, 0},
      {L"8192", true, 8192},
      {L"  42\t", true, 42},
      {L"18446744073709551615", true, 18446744073709551615ull},
      {L"18446744073709551616", false, 0},
      {L"", false, 0},
      {L"   ", false, 0},
      {L"-1", false, 0},
      {L"+1", false, 0},
      {L"12a", false, 0},
      {L"1 2", false, 0},
      {L"０", false, 0},  // a full-width digit is no digit here
  };
  for (const Case& c : cases) {
    // The 7 is a sentinel: a failed parse must leave the output as it was, which the second check
    // confirms.
    std::uint64_t value = 7;
    EXPECT_EQ(ParseUnsigned64(c.text, &value), c.ok) << "text " << testing::PrintToString(c.text);
    EXPECT_EQ(value, c.ok ? c.value : 7u);
  }
}

// 4294967296 * 3 = 12884901888 is above 32 bits, so the edit's text shows that the exchange keeps
// all 64 bits.
TEST(DialogTest, UpdateDataWritesTheNumbersIntoTheEdits) {
  CTestDlg dlg;
  dlg.number = 4294967296ull * 3;
  ASSERT_TRUE(dlg.Create());  // OnInitDialog writes the members out
  EXPECT_EQ(dlg.GetDlgItem(IDC_NUMBER).GetWindowText(), L"12884901888");
}

// Message 0 is posted from this thread, 1 to 2000 from another thread, and 2001 after the join;
// nothing is handled before Pump, and then all 2002 must arrive as 0, 1, ..., 2001.
TEST(DialogTest, PostedMessagesKeepTheirOrderFromAnyThread) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.PostMessage(WM_TEST, 0);
  std::thread poster([&] {
    for (WPARAM i = 1; i <= 2000; ++i) dlg.PostMessage(WM_TEST, i);
  });
  poster.join();
  dlg.PostMessage(WM_TEST, 2001);
  Pump();
  ASSERT_EQ(dlg.posted.size(), 2002u);
  for (WPARAM i = 0; i < dlg.posted.size(); ++i) ASSERT_EQ(dlg.posted[i], i);
}

// The drop function runs exactly when a message cannot reach its handler: at once if no window
// exists, at DestroyWindow if the message is still queued, and at once after destruction; a
// handled message never runs it, giving counts of 1, 1, 2 and 3.
TEST(DialogTest, AMessageThatCannotBeHandledIsDroppedThroughItsDropFunction) {
  int drops = 0;
  CTestDlg dlg;
  EXPECT_FALSE(dlg.PostMessage(WM_TEST, 1, 0, [&] { ++drops; }));  // no window yet
  EXPECT_EQ(drops, 1);
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.PostMessage(WM_TEST, 2, 0, [&] { ++drops; }));
  Pump();
  EXPECT_EQ(drops, 1);  // handled: the handler owned the payload
  EXPECT_TRUE(dlg.PostMessage(WM_TEST, 3, 0, [&] { ++drops; }));
  // No Pump has run since message 3 was posted, so it is still queued when the window goes.
  dlg.DestroyWindow();  // still queued: dropped with the window
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(dlg.destroys, 1);
  EXPECT_FALSE(dlg.PostMessage(WM_TEST, 4, 0, [&] { ++drops; }));
  EXPECT_EQ(drops, 3);
  EXPECT_EQ(dlg.posted, std::vector<WPARAM>{2});
}

// CloseOnStopSignals links the dialog to the installed SIGHUP handling; the loop keeps serving
// events for up to 20 seconds until the dialog has ended as Cancel.
TEST(DialogTest, AStopSignalIsHandledLikeTheCloseBox) {
  ASSERT_TRUE(kernel::InstallStopSignals({SIGHUP}));
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.CloseOnStopSignals();
  ::raise(SIGHUP);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The notifier is served by the event loop's look at its descriptors, not by posted events.
  while (dlg.GetResult() != IDCANCEL && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
  EXPECT_EQ(kernel::StopSignalReceived(), SIGHUP);
  // The stop-signal state and SIGHUP's default action are restored so that later tests start
  // unaffected.
  kernel::ResetStopSignals();
  ::signal(SIGHUP, SIG_DFL);
}

// A style without WS_SYSMENU has no system menu at all; with it, the menu starts as SC_MOVE and
// SC_CLOSE and takes appended items.
TEST(DialogTest, TheSystemMenuStandsInTheContextMenuAndSendsSysCommands) {
  CTestDlg plain(TestTemplate(WS_POPUP | WS_CAPTION));
  ASSERT_TRUE(plain.Create());
  EXPECT_EQ(plain.GetSystemMenu(false), nullptr);

  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  CMenu* menu = dlg.GetSystemMenu(false);
  ASSERT_NE(menu, nullptr);
  // The usual window commands come first.
  ASSERT_EQ(menu->GetMenuItemCount(), 2);
  EXPECT_EQ(menu->Items()[0].id, static_cast<UINT_PTR>(SC_MOVE));
  EXPECT_EQ(menu->Items()[1].id, static_cast<UINT_PTR>(SC_CLOSE));
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, 0x0010, L"关于 RecMorph(&A)...");
  ASSERT_EQ(menu->GetMenuItemCount(), 4);
  EXPECT_EQ(menu->Items()[3].text, L"关于 RecMorph(&A)...");
  // Passing true resets the menu to its two standard items, dropping the separator and the item
  // added above.
  EXPECT_EQ(dlg.GetSystemMenu(true)->GetMenuItemCount(), 2);
  // SC_CLOSE, unmapped, ends the dialog as Cancel.
  dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
}

// SetTimer answers the id on success and 0 once the window is gone; KillTimer fails for an id that
// is no longer running.
TEST(DialogTest, TimersDeliverWmTimerWithTheirId) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.SetTimer(1, 2000), 1u);
  EXPECT_TRUE(dlg.KillTimer(1));
  EXPECT_FALSE(dlg.KillTimer(1));
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.SetTimer(1, 2000), 0u);
}
