// ui_showcase.exe: the main dialog on the system's controls as it looks during a batch, or its
// About box over it, for screenshots (scripts/windows-screenshots.sh).
//
//   ui_showcase [--about] [--ready FILE] [--seconds N]
//
// The rows are made-up recordings in a temporary folder; the batch's messages are posted to the
// dialog as the conversion engine posts them (no converter runs), so the dialog's own code shows
// them. --about opens the About box from the system menu over it. Once the window shows the state,
// "X Y W H" (the shown window's place on the screen) is written to FILE (default: standard
// output); the program ends after N seconds (default 60).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "res/Templates.h"
#include "res/resource.h"
#include "tools/showcase/ShowcaseScene.h"
#include "ui/RecMorphDlg.h"

namespace {

struct Showcase {
  CRecMorphDlg* dlg = nullptr;
  bool about = false;
  std::string readyFile;
  bool ready = false;
  std::chrono::steady_clock::time_point end;
};
Showcase g_show;

HWND AboutWindow() {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        wchar_t caption[64] = {};
        ::GetWindowTextW(hwnd, caption, 64);
        if (std::wstring(caption) == L"关于 RecMorph" && ::IsWindowVisible(hwnd)) {
          *reinterpret_cast<HWND*>(data) = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND about = AboutWindow();
  if (!g_show.ready) {
    HWND shown = g_show.about ? about : g_show.dlg->GetSafeHwnd();
    if (shown == nullptr) return;
    RECT r{};
    ::GetWindowRect(shown, &r);
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    if (g_show.readyFile.empty()) {
      std::fputs(text, stdout);
      std::fflush(stdout);
    } else {
      std::ofstream(g_show.readyFile) << text;
    }
    g_show.ready = true;
  }
  if (std::chrono::steady_clock::now() > g_show.end) {
    if (about != nullptr) ::PostMessageW(about, WM_COMMAND, IDOK, 0);
    ::PostQuitMessage(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--about") == 0) g_show.about = true;
    if (std::strcmp(argv[i], "--ready") == 0 && i + 1 < argc) g_show.readyFile = argv[++i];
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atoi(argv[++i]);
  }
  InitProgramResources();

  CRecMorphDlg dlg(ConversionTiming::Real(), &ShowcaseMemory);
  g_show.dlg = &dlg;
  dlg.Taskbar().SetSink([](const TaskbarState&) {});
  if (!dlg.Create()) return 1;
  const CShowcaseRecordings recordings;
  recordings.ListIn(dlg);
  recordings.PostBatch(dlg, false);
  if (g_show.about) ::PostMessageW(dlg.GetSafeHwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);

  g_show.end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  ::SetTimer(nullptr, 0, 500, Tick);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(dlg.GetSafeHwnd(), &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  dlg.DestroyWindow();
  return 0;
}
