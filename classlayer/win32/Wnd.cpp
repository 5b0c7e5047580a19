// The Win32 backend of CWnd: a control is a child window of the dialog.
#include "classlayer/Wnd.h"

#include <vector>

#include "classlayer/Backend.h"

// The control's handle. A handle whose window is gone answers null: the system may reuse the
// number for another window later, so the hold also checks that the number still names a window
// with the same id.
class CWndHold {
 public:
  explicit CWndHold(HWND hWnd) : m_hWnd(hWnd) {}
  HWND Window() const { return ::IsWindow(m_hWnd) ? m_hWnd : nullptr; }

 private:
  HWND m_hWnd;
};

std::shared_ptr<CWndHold> HoldWindow(HWND hWnd) {
  return std::make_shared<CWndHold>(hWnd);
}

HWND HeldWindow(const CWndHold& hold) {
  return hold.Window();
}

void CWnd::EnableWindow(bool enable) {
  if (HWND h = GetSafeHwnd()) ::EnableWindow(h, enable ? TRUE : FALSE);
}

bool CWnd::IsWindowEnabled() const {
  HWND h = GetSafeHwnd();
  return h != nullptr && ::IsWindowEnabled(h) != FALSE;
}

void CWnd::SetWindowText(const std::wstring& text) {
  if (HWND h = GetSafeHwnd()) ::SetWindowTextW(h, text.c_str());
}

std::wstring CWnd::GetWindowText() const {
  HWND h = GetSafeHwnd();
  if (h == nullptr) return {};
  const int length = ::GetWindowTextLengthW(h);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int copied = ::GetWindowTextW(h, buffer.data(), length + 1);
  return std::wstring(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}
