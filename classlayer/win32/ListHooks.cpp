/*
 * Keeps one CListHooks per hooked control in a registry keyed by window handle, and subclasses
 * each control so that its WM_NCDESTROY deletes the entry. For list views, OnNotify answers the
 * custom-draw stages to paint progress cells and tint marked cells, and fills info tips from the
 * tip callback. OnContextMenu turns a keyboard or mouse request into a row and calls the menu
 * callback. For list boxes, AddLineTips makes a tooltip whose text HookProc asks for the line
 * under the pointer. Hooks exist only after Of; Find, OnNotify and OnContextMenu never create
 * them.
 */
#include "classlayer/win32/ListHooks.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UINT_PTR kSubclassId = 0x4C48;  // "LH"

// The map owns each CListHooks; erasing an entry deletes it, so pointers from Of or Find last
// until the control's WM_NCDESTROY.
std::map<HWND, std::unique_ptr<CListHooks>>& Registry() {
  static std::map<HWND, std::unique_ptr<CListHooks>> registry;  // GUI thread only
  return registry;
}

LRESULT CALLBACK HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  // On WM_NCDESTROY the subclass is removed and the hooks deleted; the message still goes on to
  // the default procedure below.
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, HookProc, kSubclassId);
    Registry().erase(hwnd);
  } else if (message == WM_MOUSEMOVE) {
    if (CListHooks* hooks = CListHooks::Find(hwnd); hooks != nullptr && hooks->tipWindow) {
      // A list box's tip follows the line under the pointer: a new line asks anew.
      const LRESULT answer = ::SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, lParam);
      // WM_MOUSEMOVE's lParam is already in client coordinates, as LB_ITEMFROMPOINT wants; a
      // nonzero high word means the point is outside the client area, so -1.
      const int row = HIWORD(answer) == 0 ? static_cast<int>(LOWORD(answer)) : -1;
      // Only a change of line pops the showing tip and makes the tooltip ask for text again;
      // moving within one line leaves it.
      if (row != hooks->tipRow) {
        hooks->tipRow = row;
        ::SendMessageW(hooks->tipWindow, TTM_POP, 0, 0);
        ::SendMessageW(hooks->tipWindow, TTM_UPDATE, 0, 0);
      }
    }
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    CListHooks* hooks = CListHooks::Find(hwnd);
    // Only the text request of this control's own line tooltip is answered; other notifications go
    // on to the default procedure.
    if (hooks != nullptr && header->code == TTN_GETDISPINFOW &&
        header->hwndFrom == hooks->tipWindow) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      // The text lives in tipText so the pointer handed to the tooltip stays valid after
      // returning; with no callback or no line under the pointer it is empty.
      hooks->tipText = hooks->tip && hooks->tipRow >= 0 ? hooks->tip(hooks->tipRow) : L"";
      info->lpszText = hooks->tipText.data();
      info->szText[0] = L'\0';
      info->hinst = nullptr;
      return 0;
    }
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

bool IsListView(HWND control) {
  wchar_t name[32] = {};
  ::GetClassNameW(control, name, 32);
  // An exact, case-sensitive match of the class name.
  return std::wstring(name) == WC_LISTVIEWW;
}

// Same growing read as CListCtrl::GetItemText: a copy that leaves no spare slot is retried with a
// buffer four times larger.
std::wstring ItemText(HWND list, int row, int col) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    LVITEMW item{};
    item.iSubItem = col;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto copied = static_cast<std::size_t>(::SendMessageW(
        list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    if (copied + 1 < buffer.size()) return std::wstring(buffer.data(), copied);
    buffer.resize(buffer.size() * 4);
  }
}

// Each channel moves percentOfB percent from a toward b: with 60, channel 255 against 0 gives
// (255*40 + 0*60)/100 = 102.
COLORREF Mix(COLORREF a, COLORREF b, int percentOfB) {
  const auto mix = [percentOfB](int x, int y) {
    return (x * (100 - percentOfB) + y * percentOfB) / 100;
  };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

// Draws a progress cell: the bar filled to percent in the selection colour, the number centred.
void PaintProgress(HWND list, const NMLVCUSTOMDRAW* draw, int percent, const std::wstring& text) {
  RECT cell{};
  // LVM_GETSUBITEMRECT reads its inputs from the rectangle: the subitem index in top and the kind
  // of rectangle in left.
  cell.top = static_cast<LONG>(draw->iSubItem);
  cell.left = LVIR_BOUNDS;
  ::SendMessageW(list, LVM_GETSUBITEMRECT, draw->nmcd.dwItemSpec, reinterpret_cast<LPARAM>(&cell));
  HDC dc = draw->nmcd.hdc;
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  HBRUSH background = ::CreateSolidBrush(window);
  ::FillRect(dc, &cell, background);
  ::DeleteObject(background);
  RECT bar = cell;
  ::InflateRect(&bar, -2, -2);
  HBRUSH frame = ::CreateSolidBrush(Mix(window, highlight, 60));
  ::FrameRect(dc, &bar, frame);
  ::DeleteObject(frame);
  RECT fill = bar;
  ::InflateRect(&fill, -1, -1);
  // The bar is inset 2 pixels and the fill 1 more inside its frame; the fill takes percent of the
  // inner width, so 80 pixels at 42 percent fill 33 (integer division).
  fill.right = fill.left + (fill.right - fill.left) * percent / 100;
  HBRUSH fillBrush = ::CreateSolidBrush(Mix(window, highlight, 45));
  ::FillRect(dc, &fill, fillBrush);
  ::DeleteObject(fillBrush);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  // The number is centred over the whole cell, not just the filled part.
  RECT textRect = cell;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

CListHooks* CListHooks::Of(HWND control) {
  if (control == nullptr) return nullptr;
  auto& registry = Registry();
  auto it = registry.find(control);
  if (it == registry.end()) {
    it = registry.emplace(control, std::make_unique<CListHooks>()).first;
    ::SetWindowSubclass(control, HookProc, kSubclassId, 0);
    // Only list views get marks sized to their rows; a list box's marks stay empty.
    if (IsListView(control)) {
      it->second->marks.resize(
          static_cast<std::size_t>(::SendMessageW(control, LVM_GETITEMCOUNT, 0, 0)));
    }
  }
  return it->second.get();
}

CListHooks* CListHooks::Find(HWND control) {
  const auto it = Registry().find(control);
  return it != Registry().end() ? it->second.get() : nullptr;
}

int CListHooks::ProgressOf(const std::wstring& text) {
  // One or two digits without a leading zero: "7" gives 7 and "42" gives 42, while "07", "100", ""
  // and "4a" give -1 so the cell is drawn as text.
  if (text.empty() || text.size() > 2) return -1;
  if (text.size() == 2 && text[0] == L'0') return -1;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return -1;
    value = value * 10 + (c - L'0');
  }
  return value;
}

bool CListHooks::OnNotify(const NMHDR* header, LRESULT* result) {
  CListHooks* hooks = Find(header->hwndFrom);
  if (hooks == nullptr) return false;
  // Custom draw is handled for list views only; other hooked controls draw as usual.
  if (header->code == NM_CUSTOMDRAW && IsListView(header->hwndFrom)) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(header));
    switch (draw->nmcd.dwDrawStage) {
      // The prepaint answers ask for a notification per item and then per subitem, so each cell
      // reaches the case below.
      case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        return true;
      case CDDS_ITEMPREPAINT:
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return true;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        const int col = draw->iSubItem;
        // A progress column whose text is a percentage is painted here and the control skips its
        // own drawing; any other text falls through to normal drawing with the mark's background.
        if (hooks->progressColumns.count(col) != 0) {
          const std::wstring text = ItemText(header->hwndFrom, row, col);
          const int percent = ProgressOf(text);
          if (percent >= 0) {
            PaintProgress(header->hwndFrom, draw, percent, text);
            *result = CDRF_SKIPDEFAULT;
            return true;
          }
        }
        int mark = 0;
        if (row >= 0 && static_cast<std::size_t>(row) < hooks->marks.size()) {
          const auto it = hooks->marks[static_cast<std::size_t>(row)].find(col);
          if (it != hooks->marks[static_cast<std::size_t>(row)].end()) mark = it->second;
        }
        // A mark tints the text background with its colour mixed 25 percent into the window
        // colour, and CDRF_NEWFONT makes the control use the changed colour; an unmarked cell asks
        // for the default background.
        const COLORREF window = ::GetSysColor(COLOR_WINDOW);
        if (mark == 1) {
          draw->clrTextBk = Mix(window, RGB(0x2E, 0xA0, 0x43), 25);
        } else if (mark == 2) {
          draw->clrTextBk = Mix(window, RGB(0xD0, 0x3A, 0x2F), 25);
        } else {
          draw->clrTextBk = CLR_DEFAULT;
        }
        *result = CDRF_NEWFONT;
        return true;
      }
      // Other stages, such as post-paint, get default drawing.
      default:
        *result = CDRF_DODEFAULT;
        return true;
    }
  }
  // Info tips are answered only while a tip callback is set; without one the notification is left
  // unhandled.
  if (header->code == LVN_GETINFOTIPW && hooks->tip) {
    auto* info = reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(header));
    const std::wstring tip = hooks->tip(info->iItem);
    if (info->pszText != nullptr && info->cchTextMax > 0) {
      const std::size_t n =
          std::min<std::size_t>(tip.size(), static_cast<std::size_t>(info->cchTextMax) - 1);
      tip.copy(info->pszText, n);
      info->pszText[n] = L'\0';
    }
    *result = 0;
    return true;
  }
  return false;
}

bool CListHooks::OnContextMenu(HWND control, int x, int y) {
  CListHooks* hooks = Find(control);
  if (hooks == nullptr || !hooks->menu) return false;
  int row = -1;
  if (x == -1 && y == -1) {
    // From the keyboard: the focused row, with the menu at its top left.
    RECT rect{};
    if (IsListView(control)) {
      // The focused row, and LVM_GETITEMRECT likewise takes the rectangle kind in left.
      row = static_cast<int>(
          ::SendMessageW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      rect.left = LVIR_BOUNDS;
      if (row >= 0)
        ::SendMessageW(control, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&rect));
    } else {
      row = static_cast<int>(::SendMessageW(control, LB_GETCARETINDEX, 0, 0));
      if (row >= 0)
        ::SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&rect));
    }
    // The menu point is the row's bottom-left corner in screen coordinates; with no row the
    // rectangle stays zero, so it is the client area's origin.
    POINT point{rect.left, rect.bottom};
    ::ClientToScreen(control, &point);
    x = point.x;
    y = point.y;
  } else {
    POINT point{x, y};
    ::ScreenToClient(control, &point);
    if (IsListView(control)) {
      LVHITTESTINFO hit{};
      hit.pt = point;
      // LVM_HITTEST answers -1 for a point on no item.
      row =
          static_cast<int>(::SendMessageW(control, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    } else {
      const LRESULT answer =
          ::SendMessageW(control, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
      // As on mouse move, a nonzero high word means no line under the point.
      row = HIWORD(answer) == 0 ? static_cast<int>(LOWORD(answer)) : -1;
    }
  }
  // The callback gets -1 when no row applies, and always screen coordinates.
  hooks->menu(row, x, y);
  return true;
}

void CListHooks::AddLineTips(HWND listBox) {
  // A second call keeps the first tooltip.
  if (tipWindow != nullptr) return;
  // The list box is the tooltip's parent, so the tooltip goes with it.
  tipWindow = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, listBox, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  if (tipWindow == nullptr) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_SUBCLASS lets the tooltip watch the list box's mouse messages itself; the tool covers the
  // client area as it is at this call.
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = listBox;
  tool.uId = 1;
  ::GetClientRect(listBox, &tool.rect);
  // The text callback makes the tooltip send TTN_GETDISPINFOW to the list box, which HookProc
  // answers from the tip callback.
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  ::SendMessageW(tipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // A width makes line feeds break lines; a long line stays one line up to the screen's width.
  ::SendMessageW(tipWindow, TTM_SETMAXTIPWIDTH, 0, ::GetSystemMetrics(SM_CXSCREEN));
}
