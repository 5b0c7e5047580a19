// The Qt backend of AfxWinMain: the program's start-up under a QApplication.
#include "classlayer/WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdlib>
#include <memory>

#include "classlayer/Resources.h"
#include "kernel/text_conv.h"

namespace {

constexpr int kMainFrameIcon = 128;  // IDR_MAINFRAME

}  // namespace

bool HasDisplay() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("QT_QPA_PLATFORM") != nullptr;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;

  // Qt takes its own options out of argc and argv; it keeps a reference to argc, which lives as
  // long as this call and so as long as the application made here.
  std::unique_ptr<QApplication> own;
  if (QApplication::instance() == nullptr) own = std::make_unique<QApplication>(argc, argv);
  if (!app->m_strAppName.empty()) {
    QApplication::setApplicationName(QString::fromStdWString(app->m_strAppName));
  }
  // Desktops match windows to the desktop entry of the same name (recmorph.desktop).
  QGuiApplication::setDesktopFileName(QFileInfo(QApplication::applicationFilePath()).baseName());
  if (const HICON icon = LoadIconResource(kMainFrameIcon); icon != nullptr && !icon->isNull()) {
    QApplication::setWindowIcon(*icon);
  }

  app->m_arguments.clear();
  for (int i = 1; i < argc; ++i) {
    // The kernel's conversion keeps bytes that are not UTF-8, so a named file is found again.
    app->m_arguments.push_back(kernel::NarrowToWide(argv[i]));
  }

  if (!app->InitInstance()) return app->ExitInstance();
  QApplication::exec();
  return app->ExitInstance();
}

bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

void AfxEnableControlContainer(void*) {}
