// The Win32 backend of CDialog: the system's dialog manager, fed an in-memory extended dialog
// template (DLGTEMPLATEEX) written from the CDialogTemplate in dialog units, with the template's
// font, styles, ids and texts. DialogBoxIndirectParamW runs a modal dialog,
// CreateDialogIndirectParamW a modeless one; one dialog procedure turns the system's messages into
// the message map's.
//
// Posted messages: PostMessage queues the message with its drop function under m_csWindow and
// wakes the window with one private message at a time; each wake hands exactly one queued
// message to the map and wakes again while more wait. So posted messages keep their order, mix
// with the window's other messages as they come (a nested modal loop, such as the About box's,
// keeps handling them), and the system queue never holds more than one wake per dialog. When the
// window goes, whatever is still queued is dropped through its drop function.
#include "classlayer/Dialog.h"

#include <cwchar>
#include <deque>
#include <utility>

#include "classlayer/MessageBox.h"
#include "classlayer/Resources.h"
#include "classlayer/win32/ListColumnDpi.h"
#include "classlayer/win32/ListHooks.h"
#include "kernel/stop_signals.h"

namespace {

// The private message that hands one queued message to the map.
constexpr UINT kWakeMessage = WM_APP + 0x2A1;
// The timer that watches for a request from outside to end the program (CloseOnStopSignals).
constexpr UINT_PTR kStopSignalTimer = 0x5E0F;

struct CPosted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::function<void()> drop;
};

// Writes an extended dialog template: words, with items aligned on double words.
class CTemplateWriter {
 public:
  void Word(unsigned value) { m_words.push_back(static_cast<WORD>(value & 0xFFFFu)); }
  void DWord(DWORD value) {
    Word(value & 0xFFFFu);
    Word(value >> 16);
  }
  void Short(int value) { Word(static_cast<unsigned>(static_cast<std::uint16_t>(value))); }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<unsigned>(c));
    Word(0);
  }
  void Ordinal(unsigned value) {
    Word(0xFFFFu);
    Word(value);
  }
  void AlignDWord() {
    if (m_words.size() % 2 != 0) Word(0);
  }
  std::vector<WORD> Take() { return std::move(m_words); }

 private:
  std::vector<WORD> m_words;
};

// The predefined classes of the dialog manager, by their ordinals.
constexpr unsigned kButtonClass = 0x0080;
constexpr unsigned kEditClass = 0x0081;
constexpr unsigned kStaticClass = 0x0082;
constexpr unsigned kListBoxClass = 0x0083;

std::vector<WORD> WriteTemplate(const CDialogTemplate& t) {
  CTemplateWriter w;
  w.Word(1);        // dlgVer
  w.Word(0xFFFFu);  // signature: the extended form
  w.DWord(0);       // helpID
  w.DWord(t.exStyle);
  w.DWord(t.style);
  w.Word(static_cast<unsigned>(t.controls.size()));
  w.Short(0);
  w.Short(0);
  w.Short(t.cx);
  w.Short(t.cy);
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(t.caption);
  if ((t.style & DS_SETFONT) != 0) {
    w.Word(static_cast<unsigned>(t.pointSize));
    w.Word(FW_NORMAL);
    w.Word(DEFAULT_CHARSET << 8);  // italic 0, then the character set
    w.Text(t.fontFace);
  }
  for (const CControlTemplate& c : t.controls) {
    w.AlignDWord();
    DWORD style = WS_CHILD | WS_VISIBLE | c.style;
    unsigned ordinal = 0;
    const wchar_t* className = nullptr;
    std::wstring text = c.text;
    switch (c.kind) {
      case ControlKind::PushButton:
        ordinal = kButtonClass;
        break;
      case ControlKind::GroupBox:
        ordinal = kButtonClass;
        style |= BS_GROUPBOX;
        break;
      case ControlKind::ListBox:
        ordinal = kListBoxClass;
        break;
      case ControlKind::ListView:
        className = WC_LISTVIEWW;
        break;
      case ControlKind::Edit:
        ordinal = kEditClass;
        break;
      case ControlKind::StaticText:
        ordinal = kStaticClass;
        style |= SS_LEFT;
        break;
      case ControlKind::StaticIcon:
        // The icon is set once the control exists (a missing icon resource leaves it empty).
        ordinal = kStaticClass;
        style |= SS_ICON;
        text.clear();
        break;
    }
    w.DWord(0);  // helpID
    w.DWord(0);  // exStyle
    w.DWord(style);
    w.Short(c.x);
    w.Short(c.y);
    w.Short(c.cx);
    w.Short(c.cy);
    w.DWord(static_cast<DWORD>(c.id));
    if (className != nullptr) {
      w.Text(className);
    } else {
      w.Ordinal(ordinal);
    }
    w.Text(text);
    w.Word(0);  // no creation data
  }
  return w.Take();
}

}  // namespace

// The window of a CDialog and the state that only the Win32 backend needs.
class CDialogWindow {
 public:
  explicit CDialogWindow(HWND hwnd) : m_hWnd(hwnd) {}

  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd;
  std::deque<CPosted> m_posted;     // guarded by the dialog's m_csWindow
  bool m_bWakePending = false;      // guarded by the dialog's m_csWindow
  HDC m_hPaintDC = nullptr;         // while WM_PAINT is being handled
  std::size_t m_nSysMenuShown = 0;  // items of m_sysMenu already on the system menu

 private:
  static INT_PTR Init(CDialog& dialog, HWND hwnd);
  static INT_PTR Handle(CDialog& dialog, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void Wake(CDialog& dialog);
  static void Gone(CDialog& dialog);
  static void ShowSystemMenuItems(CDialog& dialog);
};

HWND CDialog::GetSafeHwnd() const {
  std::lock_guard<std::mutex> lock(m_csWindow);
  return m_pWindow != nullptr ? m_pWindow->m_hWnd : nullptr;
}

bool CDialog::CreateWindowAndInit() {
  // The window exists once WM_INITDIALOG arrives (CDialogWindow::Init); here only the checks.
  return GetSafeHwnd() == nullptr;
}

bool CDialog::Create() {
  if (!CreateWindowAndInit()) return false;
  const std::vector<WORD> words = WriteTemplate(m_template);
  HWND parent = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
  m_bModal = false;
  HWND hwnd = ::CreateDialogIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), parent,
      CDialogWindow::Proc, reinterpret_cast<LPARAM>(this));
  if (hwnd == nullptr) return false;
  if (m_bEnded) ::ShowWindow(hwnd, SW_HIDE);
  return true;
}

INT_PTR CDialog::DoModal() {
  if (!CreateWindowAndInit()) return -1;
  const std::vector<WORD> words = WriteTemplate(m_template);
  HWND parent = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
  m_bModal = true;
  const INT_PTR answer = ::DialogBoxIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), parent,
      CDialogWindow::Proc, reinterpret_cast<LPARAM>(this));
  m_bModal = false;
  // The dialog manager has destroyed the window by now (WM_DESTROY went through the map).
  return answer == -1 ? -1 : m_nResult;
}

void CDialog::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = true;
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr) return;
  if (m_bModal) {
    ::EndDialog(hwnd, result);
  } else {
    ::ShowWindow(hwnd, SW_HIDE);
  }
}

void CDialog::DestroyWindow() {
  // WM_DESTROY reaches the map, then WM_NCDESTROY forgets the window (CDialogWindow::Gone).
  if (HWND hwnd = GetSafeHwnd()) ::DestroyWindow(hwnd);
}

bool CDialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> drop) {
  {
    std::lock_guard<std::mutex> lock(m_csWindow);
    if (m_pWindow != nullptr) {
      m_pWindow->m_posted.push_back(CPosted{message, wParam, lParam, std::move(drop)});
      if (!m_pWindow->m_bWakePending) {
        m_pWindow->m_bWakePending = ::PostMessageW(m_pWindow->m_hWnd, kWakeMessage, 0, 0) != FALSE;
      }
      return true;
    }
  }
  if (drop) drop();
  return false;
}

void CDialog::CloseOnStopSignals() {
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr || kernel::StopSignalDescriptor() < 0) return;
  // The console's requests arrive on another thread; the window looks for them five times a
  // second.
  ::SetTimer(hwnd, kStopSignalTimer, 200, nullptr);
}

UINT_PTR CDialog::SetTimer(UINT_PTR id, UINT elapse) {
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr || id == kStopSignalTimer) return 0;
  return ::SetTimer(hwnd, id, elapse, nullptr) != 0 ? id : 0;
}

bool CDialog::KillTimer(UINT_PTR id) {
  HWND hwnd = GetSafeHwnd();
  return hwnd != nullptr && ::KillTimer(hwnd, id) != FALSE;
}

void CDialog::OnNativeTimer(UINT_PTR nativeId) {
  SendMessage(WM_TIMER, nativeId, 0);
}

CMenu* CDialog::GetSystemMenu(bool revert) {
  if ((m_template.style & WS_SYSMENU) == 0) return nullptr;
  if (revert) {
    m_sysMenu = CMenu();
    if (HWND hwnd = GetSafeHwnd()) {
      ::GetSystemMenu(hwnd, TRUE);
      std::lock_guard<std::mutex> lock(m_csWindow);
      if (m_pWindow != nullptr) m_pWindow->m_nSysMenuShown = 0;
    }
  }
  return &m_sysMenu;
}

void CDialog::ShowSystemMenu(int globalX, int globalY) {
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr) return;
  HMENU menu = ::GetSystemMenu(hwnd, FALSE);
  if (menu == nullptr) return;
  const BOOL chosen =
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, globalX, globalY, 0, hwnd, nullptr);
  if (chosen != 0) ::SendMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(chosen), 0);
}

void CDialog::SetIcon(HICON icon, bool bigIcon) {
  (bigIcon ? m_iconBig : m_iconSmall) = icon;
  if (HWND hwnd = GetSafeHwnd()) {
    ::SendMessageW(hwnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                   reinterpret_cast<LPARAM>(icon));
  }
}

bool CDialog::IsIconic() const {
  HWND hwnd = GetSafeHwnd();
  return hwnd != nullptr && ::IsIconic(hwnd) != FALSE;
}

CRect CDialog::GetClientRect() const {
  HWND hwnd = GetSafeHwnd();
  RECT rect{};
  if (hwnd == nullptr || ::GetClientRect(hwnd, &rect) == FALSE) return CRect{};
  return CRect{rect.left, rect.top, rect.right, rect.bottom};
}

void CDialog::DrawIcon(int x, int y, HICON icon) {
  if (!m_bInPaint || icon == nullptr || m_pWindow == nullptr || m_pWindow->m_hPaintDC == nullptr) {
    return;
  }
  ::DrawIcon(m_pWindow->m_hPaintDC, x, y, icon);
}

void CDialog::OnSysCommand(UINT id, LPARAM lParam) {
  HWND hwnd = GetSafeHwnd();
  if (hwnd == nullptr) return;
  if ((id & 0xFFF0u) == SC_CLOSE) {
    OnCancel();
    return;
  }
  // Move, the keyboard's menu and the rest: the system's own handling.
  ::DefWindowProcW(hwnd, WM_SYSCOMMAND, id, lParam);
}

// --- The dialog procedure --------------------------------------------------------------------

INT_PTR CALLBACK CDialogWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
    return Init(*dialog, hwnd);
  }
  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  if (dialog == nullptr) return FALSE;
  return Handle(*dialog, hwnd, message, wParam, lParam);
}

INT_PTR CDialogWindow::Init(CDialog& d, HWND hwnd) {
  {
    std::lock_guard<std::mutex> lock(d.m_csWindow);
    d.m_pWindow = new CDialogWindow(hwnd);
    d.m_idGuiThread = std::this_thread::get_id();
  }
  d.m_nResult = -1;
  d.m_bEnded = false;
  d.m_sysMenu = CMenu();
  RECT units{0, 0, 4, 8};
  ::MapDialogRect(hwnd, &units);
  d.m_units =
      CDialogBaseUnits{units.right > 0 ? units.right : 1, units.bottom > 0 ? units.bottom : 1};

  // The controls in template order: the dialog manager makes them in that order, which is also
  // the order of the dialog's children.
  d.m_controls.clear();
  d.m_controlById.clear();
  std::size_t index = 0;
  for (HWND child = ::GetWindow(hwnd, GW_CHILD);
       child != nullptr && index < d.m_template.controls.size();
       child = ::GetWindow(child, GW_HWNDNEXT), ++index) {
    const CControlTemplate& c = d.m_template.controls[index];
    d.m_controls.push_back(child);
    if (c.id != IDC_STATIC) d.m_controlById.emplace(c.id, child);
    if (c.kind == ControlKind::StaticIcon) {
      if (HICON icon =
              LoadIconResource(static_cast<int>(std::wcstol(c.text.c_str(), nullptr, 10)))) {
        ::SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      }
    }
  }

  d.OnInitDialog();
  ShowSystemMenuItems(d);
  // A dialog without a position of its own opens in the middle of its owner, or of the screen.
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  RECT area{};
  HWND owner = ::GetWindow(hwnd, GW_OWNER);
  if (owner != nullptr) {
    ::GetWindowRect(owner, &area);
  } else {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  ::SetWindowPos(hwnd, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (d.m_bEnded && !d.m_bModal) ::ShowWindow(hwnd, SW_HIDE);
  return TRUE;  // the system puts the focus on the first control that takes it
}

void CDialogWindow::ShowSystemMenuItems(CDialog& d) {
  CDialogWindow* self = d.m_pWindow;
  if (self == nullptr) return;
  HMENU menu = ::GetSystemMenu(self->m_hWnd, FALSE);
  if (menu == nullptr) return;
  const auto& items = d.m_sysMenu.Items();
  for (; self->m_nSysMenuShown < items.size(); ++self->m_nSysMenuShown) {
    const CMenu::Item& item = items[self->m_nSysMenuShown];
    if ((item.flags & MF_SEPARATOR) != 0) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenuW(menu, MF_STRING | (item.flags & MF_GRAYED), item.id, item.text.c_str());
    }
  }
}

void CDialogWindow::Wake(CDialog& d) {
  CPosted posted;
  {
    std::lock_guard<std::mutex> lock(d.m_csWindow);
    CDialogWindow* self = d.m_pWindow;
    if (self == nullptr || self->m_posted.empty()) {
      if (self != nullptr) self->m_bWakePending = false;
      return;
    }
    posted = std::move(self->m_posted.front());
    self->m_posted.pop_front();
    self->m_bWakePending =
        !self->m_posted.empty() && ::PostMessageW(self->m_hWnd, kWakeMessage, 0, 0) != FALSE;
  }
  // The handler owns the payload from here on.
  d.SendMessage(posted.message, posted.wParam, posted.lParam);
}

void CDialogWindow::Gone(CDialog& d) {
  CDialogWindow* self = nullptr;
  {
    std::lock_guard<std::mutex> lock(d.m_csWindow);
    self = std::exchange(d.m_pWindow, nullptr);
  }
  d.m_controls.clear();
  d.m_controlById.clear();
  if (self == nullptr) return;
  ::SetWindowLongPtrW(self->m_hWnd, DWLP_USER, 0);
  // The messages that never reached the window: their drop functions release what they carry.
  for (CPosted& posted : self->m_posted) {
    if (posted.drop) posted.drop();
  }
  delete self;
}

INT_PTR CDialogWindow::Handle(CDialog& d, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kWakeMessage:
      Wake(d);
      return TRUE;
    case WM_COMMAND:
    case WM_DROPFILES:
      d.SendMessage(message, wParam, lParam);
      return TRUE;
    case WM_SYSCOMMAND:
      d.SendMessage(WM_SYSCOMMAND, wParam, lParam);
      return TRUE;
    case WM_TIMER:
      if (wParam == kStopSignalTimer) {
        if (kernel::StopSignalReceived() != 0) {
          ::KillTimer(hwnd, kStopSignalTimer);
          d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return TRUE;
      }
      d.OnNativeTimer(wParam);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(hwnd, &paint);
      if (d.m_pWindow != nullptr) d.m_pWindow->m_hPaintDC = dc;
      d.m_bInPaint = true;
      d.SendMessage(WM_PAINT, 0, 0);
      d.m_bInPaint = false;
      if (d.m_pWindow != nullptr) d.m_pWindow->m_hPaintDC = nullptr;
      ::EndPaint(hwnd, &paint);
      return TRUE;
    }
    case WM_SIZE:
      d.SendMessage(WM_SIZE, wParam, lParam);
      return FALSE;
    case WM_DPICHANGED: {
      // Moved to a monitor of another DPI: the system rescales the dialog's controls and fonts;
      // the lists' columns and the window's size follow here.
      classlayer_win32::RescaleListColumns(hwnd, HIWORD(wParam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_QUERYDRAGICON:
      return static_cast<INT_PTR>(d.SendMessage(WM_QUERYDRAGICON, 0, 0));
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (CListHooks::OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) {
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
        return TRUE;
      }
      return FALSE;
    }
    case WM_CONTEXTMENU:
      return CListHooks::OnContextMenu(reinterpret_cast<HWND>(wParam),
                                       static_cast<short>(LOWORD(lParam)),
                                       static_cast<short>(HIWORD(lParam)))
                 ? TRUE
                 : FALSE;
    case WM_INITMENUPOPUP:
      if (HIWORD(lParam) != 0) ShowSystemMenuItems(d);
      return FALSE;
    case WM_DESTROY:
      d.SendMessage(WM_DESTROY, 0, 0);
      return FALSE;
    case WM_NCDESTROY:
      Gone(d);
      return FALSE;
    default:
      if (message > WM_USER + 2 && message < WM_APP) {
        // A private message sent to the window directly (above the dialog manager's own DM_*
        // messages): through the map.
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                            static_cast<LONG_PTR>(d.SendMessage(message, wParam, lParam)));
        return TRUE;
      }
      return FALSE;
  }
}
