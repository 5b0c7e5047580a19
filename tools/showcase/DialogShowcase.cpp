// ui_showcase: the main dialog as it looks during a batch, or after it, for screenshots.
//
//   ui_showcase [--dark] [--phase running|ended] [--menu] [--seconds N]
//
// The rows are made-up recordings in a temporary folder; the batch's messages are posted to the
// dialog as the conversion engine posts them (no converter runs), so the dialog's own code shows
// them. --dark gives the Fusion style a dark palette; --menu opens a row's context menu. Prints
// "ready X Y W H" (the window's place on the screen) once the window shows the state, then runs
// until it is killed or N seconds have passed (default 60).
#include <QApplication>
#include <QWidget>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/FormatLocalTimestamp.h"
#include "ui/RecMorphDlg.h"

namespace {

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 32));
  p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(55, 55, 58));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::ToolTipBase, QColor(55, 55, 58));
  p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  return p;
}

BSTR Str(const std::wstring& s) {
  return SysAllocString(s);
}

void Log(CRecMorphDlg& dlg, const std::wstring& message) {
  std::wstring line;
  FormatLocalTimestamp(line);
  dlg.PostLogLine(Str(line + message));
}

}  // namespace

int main(int argc, char** argv) {
  bool dark = false;
  bool menu = false;
  bool ended = false;
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dark") == 0) dark = true;
    if (std::strcmp(argv[i], "--menu") == 0) menu = true;
    if (std::strcmp(argv[i], "--phase") == 0 && i + 1 < argc)
      ended = std::strcmp(argv[++i], "ended") == 0;
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atoi(argv[++i]);
  }
  QApplication app(argc, argv);
  if (dark) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(DarkPalette());
  }

  QTemporaryDir folder;
  const std::vector<std::wstring> names{
      L"192.168.1.64_01.tqv",
      L"门口摄像头_20171110.tqv",
      L"cam02.part1.tqv",
      L"仓库北门_夜间录像_第二段_2017年11月10日_22时至次日6时_超长文件名.tqv",
      L"大厅_01.tqv",
      L"大厅_02.tqv",
      L"停车场_东.tqv",
      L"停车场_西.tqv"};
  CRecMorphDlg dlg(ConversionTiming::Real(), [](kernel::MemoryStatus& s) {
    s = {16ull << 30, 9ull << 30, 44};
    return true;
  });
  dlg.Taskbar().SetSink([](const TaskbarState&) {});  // no desktop here to tell
  if (!dlg.Create()) return 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QString path = folder.filePath(QString::fromStdWString(names[i]));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(static_cast<int>(1000 * (i + 1)), 'x'));
    dlg.AddRecordingPath(path.toStdWString());
  }

  // The batch as the engine posts it: two rows done (one failed), the third converting.
  const auto finish = [&](int row, const wchar_t* status) {
    dlg.PostRowStart(row);
    dlg.PostRowFinal(row, Str(status));
  };
  const auto base = [&](int row) {
    const std::wstring& n = names[static_cast<std::size_t>(row)];
    return n.substr(0, n.size() - 4);
  };
  dlg.PostBatchStart();
  Log(dlg, L"转码服务启动...");
  Log(dlg, L"转码任务[" + base(0) + L"]开始...");
  finish(0, L"√");
  Log(dlg, L"转码任务[" + base(0) + L"]结束.");
  Log(dlg, L"转码任务[" + base(1) + L"]开始...");
  finish(1, L"×");
  Log(dlg, L"转码任务[" + base(1) + L"]失败(退出码1).");
  Log(dlg, L"转码任务[" + base(1) + L"]结束.");
  dlg.PostRowStart(2);
  Log(dlg, L"转码任务[" + base(2) + L"]开始...");
  dlg.PostItemStatus(Str(base(2)), Str(L"57"));
  if (ended) {
    dlg.PostRowFinal(2, Str(L"√"));
    Log(dlg, L"转码任务[" + base(2) + L"]结束.");
    for (int row = 3; row < static_cast<int>(names.size()); ++row) {
      Log(dlg, L"转码任务[" + base(row) + L"]开始...");
      finish(row, row == 5 ? L"×" : L"√");
      if (row == 5) Log(dlg, L"转码任务[" + base(row) + L"]失败(退出码1).");
      Log(dlg, L"转码任务[" + base(row) + L"]结束.");
    }
    Log(dlg, L"转码服务结束...");
    dlg.PostBatchEnd();
  }

  QTimer::singleShot(300, &app, [&] {
    QWidget* w = dlg.GetSafeHwnd();
    const QRect r = w->frameGeometry();
    std::printf("ready %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
    std::fflush(stdout);
    if (menu) {
      const QRect cell = dlg.FileList().GetSafeHwnd()->geometry();
      dlg.OnFileListContextMenu(0, w->mapToGlobal(cell.topLeft()).x() + 120,
                                w->mapToGlobal(cell.topLeft()).y() + 40);
    }
  });
  QTimer::singleShot(seconds * 1000, &app, [&] { QApplication::quit(); });
  QApplication::exec();
  dlg.DestroyWindow();
  return 0;
}
