// The Win32 backend of CTaskbarProgress: the window's taskbar button through ITaskbarList3
// (SetProgressState, SetProgressValue) and FlashWindowEx with FLASHW_TIMERNOFG. The window is
// subclassed to see its activation, which ends an attention request.
#include "classlayer/TaskbarProgress.h"

#include <cmath>
// After windows.h (WindowTypes.h):
#include <shobjidl.h>

namespace {

constexpr UINT_PTR kSubclassId = 0x5442;  // "TB"

// The taskbar's interface, made once on the GUI thread; null where the system has none.
ITaskbarList3* Taskbar() {
  static ITaskbarList3* taskbar = [] {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITaskbarList3* list = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList3, reinterpret_cast<void**>(&list)))) {
      return static_cast<ITaskbarList3*>(nullptr);
    }
    if (FAILED(list->HrInit())) {
      list->Release();
      return static_cast<ITaskbarList3*>(nullptr);
    }
    return list;
  }();
  return taskbar;
}

}  // namespace

// The window and its activation watch.
class CTaskbarWindow {
 public:
  CTaskbarWindow(HWND window, CTaskbarProgress& owner) : m_hWnd(window), m_owner(owner) {
    ::SetWindowSubclass(m_hWnd, Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  }
  ~CTaskbarWindow() {
    if (::IsWindow(m_hWnd)) ::RemoveWindowSubclass(m_hWnd, Proc, kSubclassId);
  }
  CTaskbarWindow(const CTaskbarWindow&) = delete;
  CTaskbarWindow& operator=(const CTaskbarWindow&) = delete;

  HWND Window() const { return ::IsWindow(m_hWnd) ? m_hWnd : nullptr; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    auto* self = reinterpret_cast<CTaskbarWindow*>(data);
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) self->m_owner.OnWindowActivated();
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, Proc, kSubclassId);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
  }

  HWND m_hWnd;
  CTaskbarProgress& m_owner;
};

CTaskbarProgress::Sink CTaskbarProgress::DesktopSink() {
  return [this](const TaskbarState& state) {
    HWND window = m_pWindow != nullptr ? m_pWindow->Window() : nullptr;
    ITaskbarList3* taskbar = window != nullptr ? Taskbar() : nullptr;
    if (taskbar == nullptr) return;
    if (!state.progressVisible) {
      taskbar->SetProgressState(window, TBPF_NOPROGRESS);
      return;
    }
    taskbar->SetProgressState(window, TBPF_NORMAL);
    taskbar->SetProgressValue(window, static_cast<ULONGLONG>(std::lround(state.progress * 1000.0)),
                              1000);
  };
}

CTaskbarWindow* CTaskbarProgress::WatchWindow(HWND window) {
  return new CTaskbarWindow(window, *this);
}

void CTaskbarProgress::WindowDeleter::operator()(CTaskbarWindow* watch) const {
  delete watch;
}

bool CTaskbarProgress::FlashInactiveWindow() {
  HWND window = m_pWindow != nullptr ? m_pWindow->Window() : nullptr;
  if (window == nullptr || ::GetForegroundWindow() == window) return false;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;  // until the window comes to the front
  ::FlashWindowEx(&flash);
  return true;
}
