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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/FormatLocalTimestamp.h"
#include "res/Templates.h"
#include "res/resource.h"
#include "ui/RecMorphDlg.h"

namespace {

BSTR Str(const std::wstring& text) {
  return SysAllocString(text);
}

void Log(CRecMorphDlg& dlg, const std::wstring& message) {
  std::wstring line;
  FormatLocalTimestamp(line);
  dlg.PostLogLine(Str(line + message));
}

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

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       (L"rm_showcase_" + std::to_wstring(::GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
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
  g_show.dlg = &dlg;
  dlg.Taskbar().SetSink([](const TaskbarState&) {});
  if (!dlg.Create()) return 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::filesystem::path path = folder / names[i];
    std::ofstream(path, std::ios::binary) << std::string(1000 * (i + 1), 'x');
    dlg.AddRecordingPath(path.wstring());
  }

  // The batch as the engine posts it: two rows done (one failed), the third converting.
  const auto base = [&](int row) {
    const std::wstring& n = names[static_cast<std::size_t>(row)];
    return n.substr(0, n.size() - 4);
  };
  const auto finish = [&](int row, const wchar_t* status) {
    dlg.PostRowStart(row);
    dlg.PostRowFinal(row, Str(status));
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
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
