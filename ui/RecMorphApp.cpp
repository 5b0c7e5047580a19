#include "ui/RecMorphApp.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "filelist/RecordingPaths.h"
#include "kernel/crash_dump.h"
#include "kernel/file_kind.h"
#include "kernel/stop_signals.h"
#include "kernel/text_conv.h"
#include "ui/RecMorphDlg.h"

namespace {

// Both definitions stay in this order in this file: C++ initialises the objects of one
// translation unit in the order of their definitions, so the filter is installed before the
// application object exists.
const bool g_bCrashFilterInstalled = (kernel::InstallCrashDumpFilter(), true);

// Written by theApp's constructor during static initialisation, read later; main thread only.
bool g_bCrashFilterBeforeApp = false;

}  // namespace

CRecMorphApp theApp;

CRecMorphApp::CRecMorphApp() : CWinAppEx(true) {
  g_bCrashFilterBeforeApp = g_bCrashFilterInstalled && kernel::IsCrashDumpFilterInstalled();
}

bool CRecMorphApp::InitInstance() {
  INITCOMMONCONTROLSEX initCtrls{};
  initCtrls.dwSize = sizeof(initCtrls);
  initCtrls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&initCtrls);

  CWinAppEx::InitInstance();
  AfxEnableControlContainer(nullptr);
  SetRegistryKey(kRegistryKey);

  // The files named on the command line; a name that gives no recording is reported and skipped.
  std::vector<std::wstring> rejected;
  std::vector<UnreadablePath> unreadable;
  std::vector<std::wstring> paths =
      ExpandRecordingPaths(GetArguments(), false, &rejected, &unreadable);
  for (const std::wstring& name : rejected) {
    const std::string narrow = kernel::WideToNarrow(name).value_or("?");
    if (kernel::KindOfPath(narrow) == kernel::FileKind::kOther) {
      std::fprintf(stderr, "recmorph: %s: not a regular file (a FIFO or a device), skipped\n",
                   narrow.c_str());
    } else {
      std::fprintf(stderr, "recmorph: %s: no such file, or a folder without *.tqv recordings\n",
                   narrow.c_str());
    }
  }

  for (const UnreadablePath& path : unreadable) {
    std::fprintf(stderr, "recmorph: cannot read %s: %s\n",
                 kernel::WideToNarrow(path.path).value_or("?").c_str(),
                 kernel::WideToNarrow(path.reason).value_or("?").c_str());
  }

  // SIGTERM and SIGHUP close the window as its close box does; a second one ends at once.
  kernel::InstallStopSignals({SIGTERM, kernel::kSignalHangUp});

  CRecMorphDlg dlg;
  dlg.SetInitialPaths(std::move(paths));
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

int RunRecMorphApp(int argc, char** argv) {
  return AfxWinMain(argc, argv);
}

bool CrashFilterPrecededApp() {
  return g_bCrashFilterBeforeApp;
}
