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
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "tools/showcase/ShowcaseScene.h"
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

  CRecMorphDlg dlg(ConversionTiming::Real(), &ShowcaseMemory);
  dlg.Taskbar().SetSink([](const TaskbarState&) {});  // no desktop here to tell
  if (!dlg.Create()) return 1;
  const CShowcaseRecordings recordings;
  recordings.ListIn(dlg);
  recordings.PostBatch(dlg, ended);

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
