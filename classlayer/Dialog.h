// CDialog: a dialog window built from a CDialogTemplate, with a message map, data exchange,
// timers, a system-menu substitute, and message posting from any thread.
//
// Life of a dialog: the constructor only records the template. DoModal() (or Create() for a
// modeless window) builds the window and its controls in template order, which is also the tab
// order, with the template's geometry converted through the font's dialog units; then it runs
// OnInitDialog(). The window ends through EndDialog(); DestroyWindow() (DoModal does it) sends
// WM_DESTROY and then deletes the window. A derived class whose OnDestroy matters must call
// DestroyWindow() in its own destructor, since the base destructor can no longer reach it.
//
// Threads. Everything runs on the thread that created the window (the GUI thread), except:
//  - PostMessage: any thread. The message is queued and handled on the GUI thread; messages keep
//    the order they were posted in. A message that can never be handled (no window, or the window
//    is destroyed first) is dropped: its drop function runs then, so a payload is never lost.
// Other threads never wait for the GUI thread here, so an OnDestroy may wait for them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classlayer/DialogTemplate.h"
#include "classlayer/DialogUnits.h"
#include "classlayer/Menu.h"
#include "classlayer/MessageMap.h"
#include "classlayer/WindowTypes.h"
#include "classlayer/Wnd.h"

class CDataExchange;
class CDialogWindow;

class CDialog {
 public:
  // parent: the dialog this one is modal over, or null for a top-level dialog.
  explicit CDialog(const CDialogTemplate& dialogTemplate, CDialog* parent = nullptr);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Builds the window, runs it modally and destroys it; answers the EndDialog result, or -1 when
  // the window could not be made.
  INT_PTR DoModal();
  // Builds the window and runs OnInitDialog without a modal loop; shows it when the template has
  // WS_VISIBLE. Answers false when the window already exists or OnInitDialog refused.
  bool Create();
  // Sends WM_DESTROY, then deletes the window. Not from a handler.
  void DestroyWindow();
  // Ends the dialog with result (the modal loop returns it; a modeless window is hidden).
  void EndDialog(int result);
  // The result given to EndDialog; -1 before.
  int GetResult() const { return m_nResult; }

  // Data exchange over DoDataExchange: true copies controls to members (and may fail, answering
  // false), false members to controls.
  bool UpdateData(bool saveAndValidate = true);

  // The dialog's window, or null before it is made and after it is destroyed.
  HWND GetSafeHwnd() const;
  const CDialogTemplate& GetTemplate() const { return m_template; }
  CDialogBaseUnits GetBaseUnits() const { return m_units; }
  // A handle on the first control with this id (detached when there is none).
  CWnd GetDlgItem(int id) const;
  // Every control in template order (statics included), for layout checks.
  const std::vector<HWND>& GetControls() const { return m_controls; }
  // Attaches control to the control id; the handle goes inert by itself when the window goes.
  void AttachControl(int id, CWnd& control);

  // Any thread; see the class comment. Answers false (after running drop) when the message was
  // dropped at once.
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                   std::function<void()> drop = {});
  // GUI thread: handles the message now, through the message map.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // GUI thread, once the window exists: from now on a request from outside to end the program
  // (kernel/stop_signals.h) is handled like a click on the close box (WM_SYSCOMMAND, SC_CLOSE).
  // Does nothing when no stop signals are installed.
  void CloseOnStopSignals();

  // A timer that sends WM_TIMER with wParam id every elapse milliseconds; answers id, or 0.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
  bool KillTimer(UINT_PTR id);

  // A message box owned by this dialog (MessageBox.h).
  int MessageBox(const std::wstring& text, const std::wstring& caption, UINT type = MB_OK);

  // The system menu when the template has WS_SYSMENU, else null. It starts with the window
  // commands "移动(&M)" (SC_MOVE) and "关闭(&C)" (SC_CLOSE); revert resets it to them.
  CMenu* GetSystemMenu(bool revert);
  // Shows the system-menu substitute at a global position (the dialog's context menu does this).
  void ShowSystemMenu(int globalX, int globalY);

  void SetIcon(HICON icon, bool bigIcon);
  HICON GetIcon(bool bigIcon) const { return bigIcon ? m_iconBig : m_iconSmall; }
  bool IsIconic() const;
  // The client area, with left and top 0; empty without a window.
  CRect GetClientRect() const;
  // Paints icon at (x, y) of the client area; only while WM_PAINT is being handled.
  void DrawIcon(int x, int y, HICON icon);

 protected:
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnOK();
  virtual void OnCancel();
  virtual const CMessageMap* GetMessageMap() const;

  // Default handlers: a derived handler calls these for the base behaviour.
  void OnDestroy() {}
  void OnPaint() {}
  void OnSize(UINT, int, int) {}
  void OnTimer(UINT_PTR) {}
  void OnSysCommand(UINT id, LPARAM lParam);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  friend class CDialogWindow;

  bool CreateWindowAndInit();
  void OnNativeTimer(UINT_PTR nativeId);
  bool IsGuiThread() const;

  CDialogTemplate m_template;
  CDialog* m_pParent;
  CDialogBaseUnits m_units{1, 1};
  int m_nResult = -1;
  bool m_bModal = false;

  mutable std::mutex m_csWindow;       // guards m_pWindow and m_idGuiThread
  CDialogWindow* m_pWindow = nullptr;  // the backend's window, owned; null before Create and
                                       // after DestroyWindow
  std::thread::id m_idGuiThread;

  // GUI thread only:
  std::vector<HWND> m_controls;
  std::map<int, HWND> m_controlById;
  std::map<UINT_PTR, UINT_PTR> m_timerByNativeId;  // the backend's timer id to the dialog's
  CMenu m_sysMenu;
  HICON m_iconBig = nullptr;
  HICON m_iconSmall = nullptr;
  bool m_bInPaint = false;  // true while WM_PAINT is being handled
  bool m_bEnded = false;    // EndDialog ran since the window was made
};
