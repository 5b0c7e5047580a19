// CWnd's attachment, the same on every backend; the backend holds the control (Backend.h).
#include "classlayer/Wnd.h"

#include "classlayer/Backend.h"

void CWnd::Attach(HWND hWnd, int id) {
  m_hold = hWnd != nullptr ? HoldWindow(hWnd) : nullptr;
  m_nID = hWnd != nullptr ? id : 0;
}

HWND CWnd::GetSafeHwnd() const {
  return m_hold != nullptr ? HeldWindow(*m_hold) : nullptr;
}
