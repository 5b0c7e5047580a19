// The Win32 backend of CWinApp and AfxWinMain: the program's start-up without a toolkit; the
// modal dialogs run their own message loops.
#include "classlayer/WinApp.h"

#include "kernel/text_conv.h"

namespace {

// The application object; written by its constructor and destructor, which run on the main
// thread before and after everything else.
CWinApp* g_pApp = nullptr;

}  // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_strAppName(appName != nullptr ? appName : L"") {
  g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

bool CWinApp::InitInstance() {
  return true;
}

int CWinApp::ExitInstance() {
  return 0;
}

void CWinApp::SetRegistryKey(const wchar_t* key) {
  m_strRegistryKey = key != nullptr ? key : L"";
}

CWinApp* AfxGetApp() {
  return g_pApp;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = g_pApp;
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
