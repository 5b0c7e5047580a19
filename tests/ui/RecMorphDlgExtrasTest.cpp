// What the main dialog shows beyond its template: bars and marks in the status cells, tooltips,
// the row's and the log's context menus, the log export, folders dropped, and the batch on the
// taskbar. The batch's messages are posted as the engine posts them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "classlayer/Clipboard.h"
#include "classlayer/DesktopOpener.h"
#include "res/resource.h"
#include "tests/DragFiles.h"
#include "tests/FileDialogDriver.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/PopupMenuDriver.h"
#include "ui/RecMorphDlg.h"

namespace {

// Stands in for the desktop opener: it records each path the dialog hands over and reports
// success, so tests compare the list against the expected folder and AVI paths without opening
// anything.
class RecordingOpener : public CDesktopOpener {
 public:
  bool Open(const std::wstring& path) override {
    opened.push_back(path);
    return true;
  }
  std::vector<std::wstring> opened;
};

// A menu entry reduced to its text and enabled flag, so whole menus can be compared with
// EXPECT_EQ; a separator shows up as an entry with empty text.
struct MenuShape {
  std::wstring text;
  bool enabled;
  bool operator==(const MenuShape& o) const { return text == o.text && enabled == o.enabled; }
};

// Copies text and enabled flag of each entry in order, leaving out the run callback, which cannot
// be compared; no entries give an empty vector.
std::vector<MenuShape> Shape(const std::vector<ContextMenuEntry>& entries) {
  std::vector<MenuShape> shape;
  for (const ContextMenuEntry& e : entries) shape.push_back({e.text, e.enabled});
  return shape;
}

// Googletest finds this overload by argument-dependent lookup and uses it to print a mismatching
// entry; a disabled entry is printed with " (off)".
void PrintTo(const MenuShape& m, std::ostream* os) {
  *os << QString::fromStdWString(m.text).toStdString() << (m.enabled ? "" : " (off)");
}

// Each test gets a fresh temporary folder and a created dialog whose memory reader always returns
// false, so the memory panel plays no part here.
class RecMorphDlgExtrasTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    dlg = std::make_unique<CRecMorphDlg>(ConversionTiming::Real(),
                                         [](kernel::MemoryStatus&) { return false; });
    // The taskbar sink and the opener are installed before Create(), so every taskbar state the
    // dialog sends from then on lands in sent.
    dlg->Taskbar().SetSink([this](const TaskbarState& s) { sent.push_back(s); });
    dlg->SetDesktopOpener(&opener);
    ASSERT_TRUE(dlg->Create());
  }
  // The dialog holds a pointer to opener; resetting it here destroys it while opener still exists.
  void TearDown() override { dlg.reset(); }

  std::wstring Path(const QString& relative) const {
    return root_.filePath(relative).toStdWString();
  }
  // Creates missing parent folders and writes `bytes` copies of 'x'; the default of 0 gives an
  // empty file. Only the taskbar test depends on the sizes.
  void MakeFile(const QString& relative, int bytes = 0) {
    const QString path = root_.filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
  }
  // Delivers the posted events right after the post call, so the dialog has handled the message
  // when Post returns, as it would once the event loop ran.
  void Post(const std::function<void()>& post) {
    post();
    QCoreApplication::sendPostedEvents();
  }
  // The name is a row key, the file name without its extension: "a" for a.tqv, "cam01.part1" for
  // cam01.part1.tqv.
  void Status(const std::wstring& name, const std::wstring& status) {
    Post([&] { dlg->PostItemStatus(SysAllocString(name), SysAllocString(status)); });
  }
  void Final(int row, const wchar_t* status) {
    Post([&] { dlg->PostRowFinal(row, SysAllocString(status)); });
  }

  // Declared first, so it is destroyed last: the temporary folder goes away only after the dialog.
  QTemporaryDir root_;
  RecordingOpener opener;
  // Collects the message boxes the dialog raises, read back through boxes.boxes.
  MessageBoxRecorder boxes;
  std::vector<TaskbarState> sent;
  std::unique_ptr<CRecMorphDlg> dlg;
};

TEST_F(RecMorphDlgExtrasTest, StatusCellsDrawBarsAndMarksButKeepTheirTexts) {
  MakeFile("rec/a.tqv");
  MakeFile("rec/b.tqv");
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/a.tqv")));
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/b.tqv")));
  auto* table = static_cast<QTableWidget*>(dlg->FileList().GetSafeHwnd());
  // A known highlight colour, (0, 90, 255), lets the bar be found in a screenshot.
  QPalette palette = table->palette();
  palette.setColor(QPalette::Highlight, QColor(0, 90, 255));
  table->setPalette(palette);
  // Counts, along the middle line of the status cell, the pixels close to the highlight blue (blue
  // above 180, red below 90, green below 160); a status of "64" must paint more than 20 of them, a
  // non-number like "------>" none.
  const auto barPixels = [&](int row) {
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    const QImage image = table->viewport()->grab().toImage();
    int n = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QRgb p = image.pixel(x, cell.center().y());
      if (qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 160) ++n;
    }
    return n;
  };

  // A status reaches only the row being converted, so the batch and row 0 are begun before any
  // status is sent.
  Post([&] { dlg->PostBatchStart(); });
  Post([&] { dlg->PostRowStart(0); });
  Status(L"a", L"64");
  EXPECT_EQ(dlg->FileList().GetItemText(0, 1), L"64");
  EXPECT_GT(barPixels(0), 20);
  Status(L"a", L"------>");
  EXPECT_EQ(dlg->FileList().GetItemText(0, 1), L"------>");
  EXPECT_EQ(barPixels(0), 0);
  // "√" ends a row with kSuccess and "×" with kFailure; the texts stay as sent.
  Final(0, L"√");
  Post([&] { dlg->PostRowStart(1); });
  Final(1, L"×");
  Post([&] { dlg->PostBatchEnd(); });
  EXPECT_EQ(dlg->FileList().GetItemText(0, 1), L"√");
  EXPECT_EQ(dlg->FileList().GetItemMark(0, 1), CListCtrl::CellMark::kSuccess);
  EXPECT_EQ(dlg->FileList().GetItemText(1, 1), L"×");
  EXPECT_EQ(dlg->FileList().GetItemMark(1, 1), CListCtrl::CellMark::kFailure);

  // A new row has no mark; a row begun again loses its old one.
  MakeFile("rec/c.tqv");
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/c.tqv")));
  EXPECT_EQ(dlg->FileList().GetItemMark(2, 1), CListCtrl::CellMark::kNone);
  Post([&] { dlg->PostBatchStart(); });
  Post([&] { dlg->PostRowStart(1); });
  EXPECT_EQ(dlg->FileList().GetItemMark(1, 1), CListCtrl::CellMark::kNone);
}

TEST_F(RecMorphDlgExtrasTest, RowTooltipShowsThePathAndTheAviOnceConverted) {
  MakeFile("rec/cam01.part1.tqv");
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/cam01.part1.tqv")));
  // Before conversion the tooltip is the recording's path alone; a status in progress does not
  // change it.
  EXPECT_EQ(dlg->FileRowToolTip(0), Path("rec/cam01.part1.tqv"));
  Post([&] { dlg->PostBatchStart(); });
  Post([&] { dlg->PostRowStart(0); });
  Status(L"cam01.part1", L"50");
  EXPECT_EQ(dlg->FileRowToolTip(0), Path("rec/cam01.part1.tqv"));
  Final(0, L"√");
  // After "√" the AVI path follows on a second line: only the last extension is replaced, so
  // cam01.part1.tqv gives cam01.part1.avi in the same folder.
  EXPECT_EQ(dlg->FileRowToolTip(0),
            Path("rec/cam01.part1.tqv") + L"\n" + Path("rec/cam01.part1.avi"));
  // A row that does not exist gets an empty tooltip.
  EXPECT_EQ(dlg->FileRowToolTip(1), L"");

  // The log: a line's tooltip is the whole line.
  const std::wstring longLine =
      L"2026-12-12 10:00:00.0001转码任务[" + std::wstring(200, L'长') + L"]失败(退出码1).";
  Post([&] { dlg->PostLogLine(SysAllocString(longLine)); });
  Post([&] { dlg->PostLogLine(SysAllocString(L"second")); });
  // Log lines stand newest first, so index 0 is "second" and index 1 the long line, returned
  // whole.
  EXPECT_EQ(dlg->LogLineToolTip(1), longLine);
  EXPECT_EQ(dlg->LogLineToolTip(0), L"second");
}

TEST_F(RecMorphDlgExtrasTest, RowMenuOffersFolderAviAndPathAndHandsThePathsToTheDesktop) {
  MakeFile("rec/cam01.part1.tqv");
  MakeFile("rec/b.tqv");
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/cam01.part1.tqv")));
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/b.tqv")));
  // Entry 2 is the separator; only the AVI entry changes its enabled flag.
  const std::vector<MenuShape> noAvi{
      {L"打开所在文件夹", true}, {L"打开AVI文件", false}, {L"", true}, {L"复制文件路径", true}};
  const std::vector<MenuShape> withAvi{
      {L"打开所在文件夹", true}, {L"打开AVI文件", true}, {L"", true}, {L"复制文件路径", true}};
  EXPECT_EQ(Shape(dlg->FileRowMenu(0)), noAvi);
  // Row 2 does not exist, so its menu has no entries.
  EXPECT_TRUE(dlg->FileRowMenu(2).empty());

  // During a batch: the row being converted does not offer its AVI even while it exists.
  Post([&] { dlg->PostBatchStart(); });
  Post([&] { dlg->PostRowStart(0); });
  MakeFile("rec/cam01.part1.avi");
  EXPECT_EQ(Shape(dlg->FileRowMenu(0)), noAvi);
  Final(0, L"√");
  EXPECT_EQ(Shape(dlg->FileRowMenu(0)), withAvi);  // still during the batch
  Post([&] { dlg->PostRowStart(1); });

  // Taken while row 1 is converting; entries 0, 1 and 3 are run, the separator skipped. The folder
  // is handed over with its trailing separator.
  const std::vector<ContextMenuEntry> menu = dlg->FileRowMenu(0);
  menu[0].run();
  menu[1].run();
  menu[3].run();
  EXPECT_EQ(opener.opened, (std::vector<std::wstring>{Path("rec/"), Path("rec/cam01.part1.avi")}));
  EXPECT_EQ(GetClipboardText(), Path("rec/cam01.part1.tqv"));
  Post([&] { dlg->PostBatchEnd(); });
  // b.tqv has no AVI beside it, so after the batch its row offers none.
  EXPECT_EQ(Shape(dlg->FileRowMenu(1)), noAvi);
}

TEST_F(RecMorphDlgExtrasTest, RightClickOnARowOpensItsMenu) {
  MakeFile("rec/a.tqv");
  ASSERT_TRUE(dlg->AddRecordingPath(Path("rec/a.tqv")));
  auto* table = static_cast<QTableWidget*>(dlg->FileList().GetSafeHwnd());
  PopupSeen seen;
  // The popup is driven when it opens: its item texts and states are recorded and the item with
  // this text is chosen, which is why the opener then holds the folder. The separator is not among
  // the recorded texts.
  WhenPopupOpens(&seen, "打开所在文件夹");
  const QPoint pos = table->visualRect(table->model()->index(0, 0)).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, pos, table->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(table->viewport(), &click);
  EXPECT_EQ(seen.texts, (QStringList{"打开所在文件夹", "打开AVI文件", "复制文件路径"}));
  EXPECT_EQ(seen.enabled, (QList<bool>{true, false, true}));
  EXPECT_EQ(opener.opened, (std::vector<std::wstring>{Path("rec/")}));
  // The right-click also selects the row it hit.
  EXPECT_EQ(dlg->FileList().GetNextItem(-1, LVNI_SELECTED), 0);
}

TEST_F(RecMorphDlgExtrasTest, LogMenuCopiesALineAndSavesTheLogOldestFirst) {
  // No batch has run in this window, so there is no report to save yet.
  const std::vector<MenuShape> empty{
      {L"复制", false}, {L"保存日志...", false}, {L"保存批处理报告...", false}};
  // -1 asks for the menu with no log line under the pointer, so Copy is off; with no lines, saving
  // the log is off too.
  EXPECT_EQ(Shape(dlg->LogMenu(-1)), empty);
  for (const wchar_t* line : {L"first 转码服务启动...", L"second", L"third 转码服务结束..."}) {
    Post([&] { dlg->PostLogLine(SysAllocString(line)); });
  }
  EXPECT_EQ(Shape(dlg->LogMenu(1)),
            (std::vector<MenuShape>{
                {L"复制", true}, {L"保存日志...", true}, {L"保存批处理报告...", false}}));
  EXPECT_EQ(Shape(dlg->LogMenu(-1)),
            (std::vector<MenuShape>{
                {L"复制", false}, {L"保存日志...", true}, {L"保存批处理报告...", false}}));
  // Index 2 is the oldest line, since the newest stands at index 0.
  dlg->LogMenu(2)[0].run();
  EXPECT_EQ(GetClipboardText(), L"first 转码服务启动...");

  const QString target = root_.filePath("日志.txt");
  // Fills in the save dialog's file name and accepts it at once, so no user input is awaited.
  WhenFileDialogOpens([&](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(target);
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
  });
  dlg->LogMenu(-1)[1].run();
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The file holds the lines oldest first, each ending in a newline; a successful save raises no
  // box.
  EXPECT_EQ(saved.readAll(), QByteArray("first 转码服务启动...\nsecond\nthird 转码服务结束...\n"));
  EXPECT_TRUE(boxes.boxes.empty());

  // A file that cannot be written: one error box.
  WhenFileDialogOpens([&](QFileDialog* d) {
    // The folder does not exist, so the file cannot be opened for writing.
    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(root_.filePath("no/such/folder/x.txt"));
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
  });
  dlg->SaveLog();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, L"保存日志失败.");
  EXPECT_EQ(boxes.boxes[0].caption, L"错误");
}

TEST_F(RecMorphDlgExtrasTest, DroppedFolderAddsEveryRecordingBelowItInPathOrder) {
  for (const char* f : {"drop/z.tqv", "drop/sub/b.tqv", "drop/sub/deeper/c.tqv", "drop/a.TQV",
                        "drop/notes.txt", "elsewhere/z.tqv"}) {
    MakeFile(f);
  }
  // drop/sub/up is a link back to drop, so a walk that follows it would meet every file below drop
  // again. symlink returns 0 on success.
  ASSERT_EQ(symlink(root_.filePath("drop").toStdString().c_str(),
                    root_.filePath("drop/sub/up").toStdString().c_str()),
            0);
  ASSERT_TRUE(dlg->AddRecordingPath(Path("elsewhere/z.tqv")));
  // The drop list holds only the folder. a.TQV is taken despite its case and notes.txt is left
  // out; drop/z.tqv is refused because a row named z.tqv already exists.
  EXPECT_TRUE(DragOnto(dlg->FileList().GetSafeHwnd(), {QUrl::fromLocalFile(root_.filePath("drop"))})
                  .dropAccepted);
  std::vector<std::wstring> names;
  for (int i = 0; i < dlg->FileList().GetItemCount(); ++i) {
    names.push_back(dlg->FileList().GetItemText(i, 0));
  }
  // z.tqv is listed already (from elsewhere); the link back up adds nothing twice.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"z.tqv", L"a.TQV", L"b.tqv", L"c.tqv"}));
}

TEST_F(RecMorphDlgExtrasTest, TaskbarFollowsTheBatchBySizeAndAsksForAttentionAtTheEnd) {
  MakeFile("rec/small.tqv", 1000);
  MakeFile("rec/big.tqv", 3000);
  MakeFile("rec/done.tqv", 50000);
  for (const char* f : {"rec/small.tqv", "rec/big.tqv", "rec/done.tqv"}) {
    ASSERT_TRUE(dlg->AddRecordingPath(Path(f)));
  }
  // A row already showing "√" is left out of the batch, so its 50000 bytes do not count: the total
  // is 1000 + 3000 = 4000.
  dlg->FileList().SetItemText(2, 1, L"√");  // converted before: not part of the batch
  // Another active window keeps the dialog inactive when the batch ends.
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);

  Post([&] { dlg->PostBatchStart(); });
  Post([&] { dlg->PostRowStart(0); });
  Status(L"small", L"50");
  Status(L"small", L"---->");  // the watchdog's marker moves nothing
  Status(L"big", L"90");       // not the row being converted
  Final(0, L"√");
  Post([&] { dlg->PostRowStart(1); });
  Status(L"big", L"50");
  Final(1, L"×");
  Post([&] { dlg->PostBatchEnd(); });

  std::vector<double> progress;
  for (const TaskbarState& s : sent) {
    if (s.progressVisible) progress.push_back(s.progress);
  }
  // Progress is weighted by size: small at 50 % gives 500 / 4000 = 0.125, small done 1000 / 4000 =
  // 0.25, big at 50 % (1000 + 1500) / 4000 = 0.625, big ended (even as failed) 1.0. The watchdog
  // marker and the status for big during row 0 add no value.
  EXPECT_EQ(progress, (std::vector<double>{0.0, 0.125, 0.25, 0.625, 1.0}));
  ASSERT_FALSE(sent.empty());
  EXPECT_FALSE(sent.back().progressVisible);
  EXPECT_TRUE(sent.back().urgent);
  QApplication::setActiveWindow(dlg->GetSafeHwnd());
  // sent.back() is read again after the activation, so activating the dialog sends a new state
  // that clears the request for attention.
  EXPECT_FALSE(sent.back().urgent);

  // A batch that ends while the window is active asks for nothing.
  sent.clear();
  // The dialog is now the active window, so this batch sends no state with urgent set.
  Post([&] { dlg->PostBatchStart(); });
  Post([&] { dlg->PostBatchEnd(); });
  for (const TaskbarState& s : sent) EXPECT_FALSE(s.urgent);
}

}  // namespace
