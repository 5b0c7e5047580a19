// The Win32 backend of AfxWinMain: the program's start-up without a toolkit; the
// modal dialogs run their own message loops.
#include "classlayer/WinApp.h"

#include "kernel/text_conv.h"

bool HasDisplay() {
  return true;  // the desktop is always there
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  app->m_arguments.clear();
  for (int i = 1; i < argc; ++i) {
    // The manifest makes UTF-8 the process's code page, so argv holds every name intact.
    app->m_arguments.push_back(kernel::NarrowToWide(argv[i]));
  }
  if (!app->InitInstance()) return app->ExitInstance();
  // A program that keeps running after its start-up: the thread's message loop, until
  // WM_QUIT.
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return app->ExitInstance();
}

void AfxEnableControlContainer(void*) {}
