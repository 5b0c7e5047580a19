// The Win32 backend of CTaskbarProgress: the window's taskbar button through ITaskbarList3
// (SetProgressState, SetProgressValue) and FlashWindowEx with FLASHW_TIMERNOFG. The window is
// subclassed to see its activation, which ends an attention request.
#include "classlayer/TaskbarProgress.h"

#include <algorithm>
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

CTaskbarProgress::CTaskbarProgress(Sink sink) {
  SetSink(std::move(sink));
}

CTaskbarProgress::~CTaskbarProgress() = default;

void CTaskbarProgress::SetSink(Sink sink) {
  m_sink = std::move(sink);
  if (!m_sink) {
    m_sink = [this](const TaskbarState& state) {
      HWND window = m_pWindow != nullptr ? m_pWindow->Window() : nullptr;
      ITaskbarList3* taskbar = window != nullptr ? Taskbar() : nullptr;
      if (taskbar == nullptr) return;
      if (!state.progressVisible) {
        taskbar->SetProgressState(window, TBPF_NOPROGRESS);
        return;
      }
      taskbar->SetProgressState(window, TBPF_NORMAL);
      taskbar->SetProgressValue(window,
                                static_cast<ULONGLONG>(std::lround(state.progress * 1000.0)), 1000);
    };
  }
}

void CTaskbarProgress::Attach(HWND window) {
  m_pWindow.reset();
  if (window != nullptr) m_pWindow = std::make_unique<CTaskbarWindow>(window, *this);
}

void CTaskbarProgress::SetProgressValue(std::uint64_t completed, std::uint64_t total) {
  TaskbarState next = m_state;
  next.progressVisible = true;
  double fraction = total == 0 ? 0.0 : static_cast<double>(completed) / static_cast<double>(total);
  fraction = std::clamp(fraction, 0.0, 1.0);
  next.progress = std::floor(fraction * 1000.0) / 1000.0;
  Publish(next);
}

void CTaskbarProgress::SetNoProgress() {
  TaskbarState next = m_state;
  next.progressVisible = false;
  next.progress = 0.0;
  Publish(next);
}

bool CTaskbarProgress::RequestAttention() {
  HWND window = m_pWindow != nullptr ? m_pWindow->Window() : nullptr;
  if (window == nullptr || ::GetForegroundWindow() == window) return false;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;  // until the window comes to the front
  ::FlashWindowEx(&flash);
  TaskbarState next = m_state;
  next.urgent = true;
  Publish(next);
  return true;
}

void CTaskbarProgress::OnWindowActivated() {
  if (!m_state.urgent) return;
  TaskbarState next = m_state;
  next.urgent = false;
  Publish(next);
}

void CTaskbarProgress::Publish(TaskbarState next) {
  // The entry starts with no bar and no request, as the system shows it before any state.
  if (next == m_state) return;
  m_state = next;
  if (m_sink) m_sink(m_state);
}
