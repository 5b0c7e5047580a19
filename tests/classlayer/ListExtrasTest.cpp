// What the lists show beyond text: progress bars and marks in cells (the text stays), tooltips
// and context menus through callbacks, and the pop-up menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

#include "classlayer/Dialog.h"
#include "classlayer/ListBox.h"
#include "classlayer/ListCtrl.h"
#include "tests/PopupMenuDriver.h"

namespace {

// The list view fills the top 100 dialog units and the list box the bottom 100; the fixture
// attaches them by ids 1 and 2.
CDialogTemplate ListsTemplate() {
  return CDialogTemplate{
      202,
      L"lists",
      240,
      200,
      L"MS Shell Dlg",
      9,
      WS_POPUP | WS_CAPTION | WS_VISIBLE,
      0,
      {{1, ControlKind::ListView, L"", WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0, 0, 240, 100},
       {2, ControlKind::ListBox, L"", WS_BORDER | LBS_NOTIFY, 0, 100, 240, 100}}};
}

// A highlight colour that nothing else in the view uses, so that bar pixels can be counted.
const QColor kBarColour(0, 90, 255);

// Matches strongly blue pixels near kBarColour: black fails the blue test and white or grey fail
// the red test, so text and background are not counted.
bool IsBarPixel(QRgb p) {
  return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 160;
}

class ListExtrasTest : public testing::Test {
 protected:
  // The highlight colour is set to kBarColour, so bar pixels stand apart from everything else
  // drawn; column 1 is the status column whose cells the tests read.
  void SetUp() override {
    ASSERT_TRUE(dlg.Create());
    dlg.AttachControl(1, rows);
    dlg.AttachControl(2, log);
    table = static_cast<QTableWidget*>(rows.GetSafeHwnd());
    QPalette palette = table->palette();
    palette.setColor(QPalette::Highlight, kBarColour);
    table->setPalette(palette);
    rows.InsertColumn(0, L"文件", LVCFMT_LEFT, 150);
    rows.InsertColumn(1, L"完成情况", LVCFMT_CENTER, 120);
  }

  // The share of the status cell's middle line of row 0 that is bar colour.
  double BarShare() {
    // One scan line through the vertical centre of cell (0,1) is enough: the share is the count of
    // bar pixels over the cell's width, so a bar for "60" is expected to cover 40 to 75 percent.
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    const QImage image = table->viewport()->grab().toImage();
    int bar = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
      if (IsBarPixel(image.pixel(x, cell.center().y()))) ++bar;
    }
    return static_cast<double>(bar) / cell.width();
  }

  CDialog dlg{ListsTemplate()};
  CListCtrl rows;
  CListBox log;
  QTableWidget* table = nullptr;
};

// Only whole numbers 0 to 99 without a leading zero get a bar; "100", "07", "-1", the marks and
// the arrow get none, and in every case the text stays in both the wrapper and the QTableWidget
// item.
TEST_F(ListExtrasTest, NumericStatusIsDrawnAsBarAndKeepsItsText) {
  rows.InsertItem(0, L"a.tqv");
  rows.SetColumnProgressBars(1, true);
  struct Case {
    const wchar_t* status;
    double minShare;
    double maxShare;
  };
  const Case cases[] = {
      {L"60", 0.40, 0.75}, {L"5", 0.0, 0.2},  {L"99", 0.80, 1.0},   {L"0", 0.0, 0.05},
      {L"√", 0.0, 0.0},    {L"×", 0.0, 0.0},  {L"---->", 0.0, 0.0}, {L"100", 0.0, 0.0},
      {L"07", 0.0, 0.0},   {L"-1", 0.0, 0.0},
  };
  double share60 = 0;
  double share5 = 0;
  for (const Case& c : cases) {
    rows.SetItemText(0, 1, c.status);
    const double share = BarShare();
    EXPECT_GE(share, c.minShare) << testing::PrintToString(std::wstring(c.status));
    EXPECT_LE(share, c.maxShare) << testing::PrintToString(std::wstring(c.status));
    EXPECT_EQ(rows.GetItemText(0, 1), c.status);
    EXPECT_EQ(table->item(0, 1)->text().toStdWString(), c.status);
    if (std::wstring(c.status) == L"60") share60 = share;
    if (std::wstring(c.status) == L"5") share5 = share;
  }
  // The bar must grow with its value, so 60 has to cover at least 30 points more of the cell than
  // 5.
  EXPECT_GT(share60, share5 + 0.3);

  // Without the column's bars, a number is text.
  rows.SetColumnProgressBars(1, false);
  rows.SetItemText(0, 1, L"60");
  EXPECT_EQ(BarShare(), 0.0);
}

// SetItemMark fails for a row that does not exist; a cell that never had a mark reads as kNone.
TEST_F(ListExtrasTest, MarksTintTheCellInLightAndDarkThemesAndKeepTheText) {
  rows.InsertItem(0, L"a.tqv");
  rows.SetItemText(0, 1, L"√");
  rows.InsertItem(1, L"b.tqv");
  rows.SetItemText(1, 1, L"×");
  EXPECT_TRUE(rows.SetItemMark(0, 1, CListCtrl::CellMark::kSuccess));
  EXPECT_TRUE(rows.SetItemMark(1, 1, CListCtrl::CellMark::kFailure));
  EXPECT_EQ(rows.GetItemMark(0, 1), CListCtrl::CellMark::kSuccess);
  EXPECT_EQ(rows.GetItemMark(1, 1), CListCtrl::CellMark::kFailure);
  EXPECT_EQ(rows.GetItemMark(0, 0), CListCtrl::CellMark::kNone);
  EXPECT_FALSE(rows.SetItemMark(5, 1, CListCtrl::CellMark::kSuccess));

  for (const bool dark : {false, true}) {
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
    palette.setColor(QPalette::Text, dark ? QColor(230, 230, 230) : QColor(0, 0, 0));
    table->setPalette(palette);
    const QImage image = table->viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
      const QRect cell = table->visualRect(table->model()->index(row, 1));
      int hued = 0;
      int darkest = 255;
      int lightest = 0;
      // The cell's one-pixel border is skipped; a pixel counts as hued when the mark's channel
      // (green for success, red for failure) beats both others by more than 25.
      for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
          const QColor c(image.pixel(x, y));
          const int main = row == 0 ? c.green() : c.red();
          const int other = row == 0 ? std::max(c.red(), c.blue()) : std::max(c.green(), c.blue());
          if (main > other + 25) ++hued;
          darkest = std::min(darkest, c.lightness());
          lightest = std::max(lightest, c.lightness());
        }
      }
      EXPECT_GT(hued, cell.width()) << "row " << row << (dark ? " dark" : " light");
      // The mark's text stands out from its box.
      EXPECT_GT(lightest - darkest, 90) << "row " << row << (dark ? " dark" : " light");
    }
  }
  EXPECT_EQ(rows.GetItemText(0, 1), L"√");
  EXPECT_EQ(rows.GetItemText(1, 1), L"×");
  rows.SetItemMark(0, 1, CListCtrl::CellMark::kNone);
  EXPECT_EQ(rows.GetItemMark(0, 1), CListCtrl::CellMark::kNone);
}

// Rests the pointer on pos of view's viewport; answers the tooltip shown, as plain text.
std::wstring TipAt(QAbstractItemView* view, QPoint pos) {
  // Sends the same ToolTip help event that resting the pointer would.
  QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(view->viewport(), &help);
  if (!QToolTip::isVisible()) return std::wstring();
  // The tip may be rich text, so it is read back as plain text; "a<b>" and the line break
  // surviving the conversion shows the callback's text is shown as written.
  return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().toStdWString();
}

// The callback gets the row under the pointer whatever the column: row 0 is asked through column 1
// and row 1 through column 0.
TEST_F(ListExtrasTest, TooltipsComeFromTheCallbackPerRow) {
  rows.InsertItem(0, L"a<b>.tqv");
  rows.InsertItem(1, L"c.tqv");
  std::vector<int> asked;
  rows.SetInfoTipHandler([&](int row) -> std::wstring {
    asked.push_back(row);
    if (row == 1) return L"";
    return L"/rec/a<b>.tqv\n/rec/a<b>.avi";
  });
  const auto center = [&](int row, int col) {
    return table->visualRect(table->model()->index(row, col)).center();
  };
  EXPECT_EQ(TipAt(table, center(0, 1)), L"/rec/a<b>.tqv\n/rec/a<b>.avi");
  // An empty answer takes the tip away (Qt lets it fade out).
  TipAt(table, center(1, 0));
  QElapsedTimer waited;
  waited.start();
  // An empty answer takes the tip away, but Qt lets it fade, so the test waits up to 5 seconds for
  // it to vanish.
  while (QToolTip::isVisible() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_FALSE(QToolTip::isVisible());
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));

  // A 300-character line must come back whole in the list box's tip.
  const std::wstring longLine(300, L'长');
  log.InsertString(0, longLine);
  log.SetToolTipHandler([&](int index) { return log.GetText(index); });
  auto* list = static_cast<QListWidget*>(log.GetSafeHwnd());
  EXPECT_EQ(TipAt(list, list->visualItemRect(list->item(0)).center()), longLine);
  QToolTip::hideText();
}

// A right click on row 1 reports 1; a point near the viewport's bottom edge, where no row is,
// reports -1; the list box reports index 0 the same way.
TEST_F(ListExtrasTest, RightClickCallsTheMenuCallbackWithTheRow) {
  rows.InsertItem(0, L"a.tqv");
  rows.InsertItem(1, L"b.tqv");
  std::vector<int> rowsAsked;
  rows.SetContextMenuHandler([&](int row, int, int) { rowsAsked.push_back(row); });
  for (const QPoint pos : {table->visualRect(table->model()->index(1, 1)).center(),
                           QPoint(5, table->viewport()->height() - 3)}) {
    QContextMenuEvent click(QContextMenuEvent::Mouse, pos, table->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(table->viewport(), &click);
  }
  EXPECT_EQ(rowsAsked, (std::vector<int>{1, -1}));

  log.InsertString(0, L"line");
  int lineAsked = -2;
  log.SetContextMenuHandler([&](int index, int, int) { lineAsked = index; });
  auto* list = static_cast<QListWidget*>(log.GetSafeHwnd());
  const QPoint pos = list->visualItemRect(list->item(0)).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(list->viewport(), &click);
  EXPECT_EQ(lineAsked, 0);
}

// The driver records the items as shown and picks the one with the given text; the grayed item
// shows as disabled, and the separator is counted but not listed.
TEST(PopupMenuTest, ShowsItemsWithTheirStatesAndAnswersTheChosenId) {
  CMenu menu;
  menu.AppendMenu(MF_STRING, 11, L"打开所在文件夹");
  menu.AppendMenu(MF_STRING | MF_GRAYED, 12, L"打开AVI文件");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 13, L"复制文件路径");
  QWidget owner;
  owner.show();

  PopupSeen seen;
  WhenPopupOpens(&seen, "复制文件路径");
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 13u);
  EXPECT_EQ(seen.texts, (QStringList{"打开所在文件夹", "打开AVI文件", "复制文件路径"}));
  EXPECT_EQ(seen.enabled, (QList<bool>{true, false, true}));
  EXPECT_EQ(seen.separators, 1);

  PopupSeen dismissed;
  // An empty text dismisses the menu, and TrackPopupMenu with TPM_RETURNCMD then answers 0.
  WhenPopupOpens(&dismissed, QString());
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 0u);
}

}  // namespace
