// The Win32 backend of CListBox: the system's list box, driven through its LB_* messages.
#include "classlayer/ListBox.h"

#include <vector>

#include "classlayer/win32/ListHooks.h"
#include "kernel/text_conv.h"

namespace {

HWND BoxOf(const CWnd& wnd) {
  return wnd.GetSafeHwnd();
}

}  // namespace

// Only a window whose class name is "ListBox", compared without regard to case, is kept. Any other
// handle attaches as null, so the later calls return 0, LB_ERR or empty. The 32-character buffer
// truncates longer class names, which then never match.
void CListBox::Attach(HWND hWnd, int id) {
  wchar_t name[32] = {};
  if (hWnd != nullptr) ::GetClassNameW(hWnd, name, 32);
  CWnd::Attach(hWnd != nullptr && _wcsicmp(name, L"ListBox") == 0 ? hWnd : nullptr, id);
}

int CListBox::GetCount() const {
  HWND box = BoxOf(*this);
  return box != nullptr ? static_cast<int>(::SendMessageW(box, LB_GETCOUNT, 0, 0)) : 0;
}

// Returns the new item's position, or LB_ERR with no box. An index outside 0 to count becomes -1,
// which appends. For example, with count 3 and index 7 the text goes in at position 3.
int CListBox::InsertString(int index, const std::wstring& text) {
  HWND box = BoxOf(*this);
  if (box == nullptr) return LB_ERR;
  const int count = GetCount();
  if (index < 0 || index > count) index = -1;  // -1: at the end
  const std::wstring shown = kernel::DisplayText(text);
  return static_cast<int>(::SendMessageW(box, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(shown.c_str())));
}

int CListBox::GetCurSel() const {
  HWND box = BoxOf(*this);
  return box != nullptr ? static_cast<int>(::SendMessageW(box, LB_GETCURSEL, 0, 0)) : LB_ERR;
}

// A negative index clears the selection and always reports LB_ERR. Otherwise the list box's own
// answer is returned.
int CListBox::SetCurSel(int index) {
  HWND box = BoxOf(*this);
  if (box == nullptr) return LB_ERR;
  if (index < 0) {
    ::SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return LB_ERR;
  }
  return static_cast<int>(::SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

// Returns empty for no box, an index out of range, or an empty item. The buffer gets one extra
// character for the terminating null, and the result keeps only the characters the box reports as
// copied.
std::wstring CListBox::GetText(int index) const {
  HWND box = BoxOf(*this);
  if (box == nullptr || index < 0 || index >= GetCount()) return {};
  const LRESULT length = ::SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const LRESULT copied = ::SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
  return copied > 0 ? std::wstring(buffer.data(), static_cast<std::size_t>(copied))
                    : std::wstring();
}

// Nothing happens when the box has no hooks. Tips for the lines are added only when the new
// handler is non-empty. An empty handler is still stored, replacing the old one.
void CListBox::SetToolTipHandler(ToolTipHandler handler) {
  HWND box = BoxOf(*this);
  CListHooks* hooks = CListHooks::Of(box);
  if (hooks == nullptr) return;
  hooks->tip = std::move(handler);
  if (hooks->tip) hooks->AddLineTips(box);
}

// The handler is stored only when the box has hooks; otherwise the call does nothing.
void CListBox::SetContextMenuHandler(ContextMenuHandler handler) {
  if (CListHooks* hooks = CListHooks::Of(BoxOf(*this))) hooks->menu = std::move(handler);
}
