// CWnd: a handle on one control of a dialog. It does not own the control; the dialog does.
//
// A CWnd is attached to its control when the dialog's window is created and detached when the
// window is destroyed. Every call on a detached CWnd does nothing and answers the empty value, so
// a handle kept past its window is harmless. Calls are for the dialog's (GUI) thread only; other
// threads post messages to the dialog (CDialog::PostMessage).
#pragma once

#include <memory>
#include <string>

#include "classlayer/WindowTypes.h"

class CWndHold;

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd() = default;
  CWnd(const CWnd&) = default;
  CWnd& operator=(const CWnd&) = default;

  // Attaches the handle to a control, or detaches it (nullptr).
  virtual void Attach(HWND hWnd, int id);
  void Detach() { Attach(nullptr, 0); }

  // The control, or null when detached or when the control is gone.
  HWND GetSafeHwnd() const;
  bool IsAttached() const { return GetSafeHwnd() != nullptr; }
  int GetDlgCtrlID() const { return m_nID; }

  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  void SetWindowText(const std::wstring& text);
  std::wstring GetWindowText() const;

 private:
  // The backend's hold on the control, which notices when the control is destroyed; null when
  // detached. Copies of a handle share it.
  std::shared_ptr<CWndHold> m_hold;
  int m_nID = 0;
};
