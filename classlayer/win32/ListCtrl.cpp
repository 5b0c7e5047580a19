// The Win32 backend of CListCtrl: the system's report-style list view (SysListView32), driven
// through its LVM_* messages. Progress bars, marks, tooltips and menus go through CListHooks.
#include "classlayer/ListCtrl.h"

#include <vector>

#include "classlayer/win32/ListColumnDpi.h"
#include "classlayer/win32/ListHooks.h"

namespace {

// The handle the control's CWnd holds, null when it is attached to nothing; every method below
// checks for null before sending messages.
HWND ListOf(const CWnd& wnd) {
  return wnd.GetSafeHwnd();
}

LRESULT Send(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(list, message, wParam, lParam);
}

// Fills column with the fields its mask asks for; false for a null list or when the control
// rejects the column index, so callers fall back to 0 or an empty heading.
bool GetColumn(HWND list, int col, LVCOLUMNW* column) {
  return list != nullptr && Send(list, LVM_GETCOLUMNW, static_cast<WPARAM>(col),
                                 reinterpret_cast<LPARAM>(column)) != 0;
}

}  // namespace

// Only a window of the system's list-view class is attached; any other handle, or none, attaches
// null with the id kept, so later calls act as on a missing control.
void CListCtrl::Attach(HWND hWnd, int id) {
  wchar_t name[32] = {};
  if (hWnd != nullptr) ::GetClassNameW(hWnd, name, 32);
  CWnd::Attach(hWnd != nullptr && std::wstring(name) == WC_LISTVIEWW ? hWnd : nullptr, id);
}

void CListCtrl::SetExtendedStyle(DWORD exStyle) {
  // The style is stored even without a window, and SetInfoTipHandler re-sends it later.
  m_dwExStyle = exStyle;
  HWND list = ListOf(*this);
  if (list == nullptr) return;
  // Info tips stay on while a tooltip callback is set (SetInfoTipHandler).
  const CListHooks* hooks = CListHooks::Find(list);
  // The info-tip bit is never stored in m_dwExStyle; it is added on each send from whether a tip
  // callback exists.
  const DWORD tips = hooks != nullptr && hooks->tip ? LVS_EX_INFOTIP : 0;
  Send(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle | tips));
}

int CListCtrl::InsertColumn(int col, const std::wstring& heading, int format, int width) {
  HWND list = ListOf(*this);
  if (list == nullptr) return -1;
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = format;
  // The list's DPI is recorded on first use if not yet set; at 144 dpi a width of 100 becomes 150.
  column.cx = classlayer_win32::ToListPixels(list, width);  // width is in 96-dpi pixels
  column.pszText = const_cast<wchar_t*>(heading.c_str());
  column.iSubItem = col;
  // Returns the new column's index, or -1 when the control refuses the column.
  return static_cast<int>(
      Send(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::GetColumnCount() const {
  HWND list = ListOf(*this);
  if (list == nullptr) return 0;
  // Columns are counted as the header control's items; a list without a header counts 0.
  HWND header = reinterpret_cast<HWND>(Send(list, LVM_GETHEADER, 0, 0));
  return header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// Converts back with the same recorded DPI: at 144 dpi a 150-pixel column reads as 100, and MulDiv
// rounds, so a 151-pixel one reads as 101.
int CListCtrl::GetColumnWidth(int col) const {
  HWND list = ListOf(*this);
  return list != nullptr
             ? classlayer_win32::FromListPixels(
                   list,
                   static_cast<int>(Send(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0)))
             : 0;
}

int CListCtrl::GetColumnFormat(int col) const {
  LVCOLUMNW column{};
  column.mask = LVCF_FMT;
  // Only the justification bits are answered; other format flags are masked off.
  return GetColumn(ListOf(*this), col, &column) ? (column.fmt & LVCFMT_JUSTIFYMASK) : 0;
}

std::wstring CListCtrl::GetColumnHeading(int col) const {
  // The heading is read into 256 characters, so at most 255 fit.
  wchar_t text[256] = {};
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = text;
  column.cchTextMax = 256;
  return GetColumn(ListOf(*this), col, &column) ? std::wstring(text) : std::wstring();
}

int CListCtrl::GetItemCount() const {
  HWND list = ListOf(*this);
  return list != nullptr ? static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int CListCtrl::InsertItem(int row, const std::wstring& text) {
  HWND list = ListOf(*this);
  if (list == nullptr) return -1;
  const int count = GetItemCount();
  // A row below 0 or past the end appends: with 5 items, row 9 or -1 becomes 5.
  if (row < 0 || row > count) row = count;
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  const int at = static_cast<int>(Send(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at >= 0) {
    if (CListHooks* hooks = CListHooks::Find(list)) {
      // The empty marks row goes in at the index the control actually used, which can differ from
      // row, so marks[i] stays the marks of item i.
      hooks->marks.insert(hooks->marks.begin() + at, std::map<int, int>());
    }
  }
  return at;
}

bool CListCtrl::DeleteItem(int row) {
  HWND list = ListOf(*this);
  // A failed delete leaves marks untouched, so marks and rows stay in step.
  if (list == nullptr || Send(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0) == 0) return false;
  if (CListHooks* hooks = CListHooks::Find(list);
      hooks != nullptr && row >= 0 && static_cast<std::size_t>(row) < hooks->marks.size()) {
    hooks->marks.erase(hooks->marks.begin() + row);
  }
  return true;
}

bool CListCtrl::DeleteAllItems() {
  HWND list = ListOf(*this);
  if (list == nullptr) return false;
  // Marks are cleared before the delete is sent, whatever its result.
  if (CListHooks* hooks = CListHooks::Find(list)) hooks->marks.clear();
  return Send(list, LVM_DELETEALLITEMS, 0, 0) != 0;
}

std::wstring CListCtrl::GetItemText(int row, int col) const {
  HWND list = ListOf(*this);
  // Rows out of range answer empty without messaging the control.
  if (list == nullptr || row < 0 || row >= GetItemCount()) return {};
  std::vector<wchar_t> buffer(256);
  for (;;) {
    LVITEMW item{};
    item.iSubItem = col;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto copied = static_cast<std::size_t>(
        Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    // A text that filled the buffer may have been cut: try again with a bigger one.
    if (copied + 1 < buffer.size()) return std::wstring(buffer.data(), copied);
    // With 256 slots a 255-character answer leaves no spare slot, so the read is retried with
    // 1024, then 4096, until the copy leaves room.
    buffer.resize(buffer.size() * 4);
  }
}

bool CListCtrl::SetItemText(int row, int col, const std::wstring& text) {
  HWND list = ListOf(*this);
  if (list == nullptr) return false;
  LVITEMW item{};
  item.iSubItem = col;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return Send(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) !=
         0;
}

DWORD_PTR CListCtrl::GetItemData(int row) const {
  HWND list = ListOf(*this);
  if (list == nullptr) return 0;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // A failed read answers 0, the same as data set to 0.
  if (Send(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == 0) return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

bool CListCtrl::SetItemData(int row, DWORD_PTR data) {
  HWND list = ListOf(*this);
  if (list == nullptr) return false;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = static_cast<LPARAM>(data);
  return Send(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
  HWND list = ListOf(*this);
  // -1 for no window, the same answer the control gives when no item matches.
  return list != nullptr ? static_cast<int>(Send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(start),
                                                 static_cast<LPARAM>(flags)))
                         : -1;
}

void CListCtrl::SetSelectedRow(int row) {
  HWND list = ListOf(*this);
  if (list == nullptr) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = 0;
  // Index -1 applies the state to every item, so selection and focus are first cleared from all
  // rows and only row ends up selected; a negative row leaves none selected.
  Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  if (row < 0) return;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CListCtrl::SetColumnProgressBars(int col, bool on) {
  // Of makes the hooks (and subclasses the list) on first call; the whole list is then invalidated
  // so custom draw repaints the column as bars or as text.
  CListHooks* hooks = CListHooks::Of(ListOf(*this));
  if (hooks == nullptr) return;
  if (on) {
    hooks->progressColumns.insert(col);
  } else {
    hooks->progressColumns.erase(col);
  }
  ::InvalidateRect(ListOf(*this), nullptr, TRUE);
}

bool CListCtrl::SetItemMark(int row, int col, CellMark mark) {
  HWND list = ListOf(*this);
  // Of, not Find: a list without hooks gets them here, with marks sized to its current rows, so
  // its existing rows can be marked at once.
  CListHooks* hooks = CListHooks::Of(list);
  if (hooks == nullptr || row < 0 || static_cast<std::size_t>(row) >= hooks->marks.size())
    return false;
  auto& cells = hooks->marks[static_cast<std::size_t>(row)];
  if (mark == CellMark::kNone) {
    cells.erase(col);
  } else {
    // 1 and 2 are the values OnNotify reads for the success and failure backgrounds.
    cells[col] = mark == CellMark::kSuccess ? 1 : 2;
  }
  // Redraws only this row (first and last are both row) so the new background shows.
  Send(list, LVM_REDRAWITEMS, static_cast<WPARAM>(row), static_cast<LPARAM>(row));
  return true;
}

CListCtrl::CellMark CListCtrl::GetItemMark(int row, int col) const {
  // Find, not Of, so reading a mark never creates hooks.
  const CListHooks* hooks = CListHooks::Find(ListOf(*this));
  if (hooks == nullptr || row < 0 || static_cast<std::size_t>(row) >= hooks->marks.size()) {
    return CellMark::kNone;
  }
  const auto& cells = hooks->marks[static_cast<std::size_t>(row)];
  const auto it = cells.find(col);
  if (it == cells.end()) return CellMark::kNone;
  // Any stored value other than 1 reads as failure.
  return it->second == 1 ? CellMark::kSuccess : CellMark::kFailure;
}

void CListCtrl::SetInfoTipHandler(InfoTipHandler handler) {
  CListHooks* hooks = CListHooks::Of(ListOf(*this));
  if (hooks == nullptr) return;
  hooks->tip = std::move(handler);
  // Re-sends the stored style so LVS_EX_INFOTIP follows the handler: an empty handler turns info
  // tips off.
  SetExtendedStyle(m_dwExStyle);
}

void CListCtrl::SetContextMenuHandler(ContextMenuHandler handler) {
  // The handler runs only when the dialog routes the control's WM_CONTEXTMENU to
  // CListHooks::OnContextMenu.
  if (CListHooks* hooks = CListHooks::Of(ListOf(*this))) hooks->menu = std::move(handler);
}
