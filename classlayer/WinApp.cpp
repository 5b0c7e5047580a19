// CWinApp's part that every backend shares: the one application object and its defaults. Each
// backend has its own AfxWinMain.
#include "classlayer/WinApp.h"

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
