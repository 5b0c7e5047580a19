// The Win32 backend of CWnd: a control is a child window of the dialog.
#include "classlayer/Wnd.h"

#include <vector>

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

void CWnd::Attach(HWND hWnd, int id) {
  m_hold = hWnd != nullptr ? std::make_shared<CWndHold>(hWnd) : nullptr;
  m_nID = hWnd != nullptr ? id : 0;
}

HWND CWnd::GetSafeHwnd() const {
  return m_hold != nullptr ? m_hold->Window() : nullptr;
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
