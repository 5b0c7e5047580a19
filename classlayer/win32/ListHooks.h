// CListHooks: what a list control of the Win32 backend keeps beyond the system's control: the
// columns drawn as progress bars, the cells' marks, and the tooltip and context-menu callbacks.
// One per control, made on first use and dropped when the control is destroyed (the hooks
// subclass the control to see that). The dialog routes the control's WM_NOTIFY and
// WM_CONTEXTMENU here. Internal to the class layer's Win32 backend. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classlayer/WindowTypes.h"

class CListHooks {
 public:
  using TipHandler = std::function<std::wstring(int row)>;
  using MenuHandler = std::function<void(int row, int screenX, int screenY)>;

  // The hooks of control, made on first use; null for a null control.
  static CListHooks* Of(HWND control);
  // The hooks of control, or null when it has none.
  static CListHooks* Find(HWND control);

  TipHandler tip;
  MenuHandler menu;
  std::set<int> progressColumns;
  // Per row, the marks of its cells (column to 0 none, 1 success, 2 failure); kept in step with
  // the rows by the list control's insert and delete calls.
  std::vector<std::map<int, int>> marks;

  // A list box's tooltip for the line under the pointer (the list view has its own info tips).
  void AddLineTips(HWND listBox);
  HWND tipWindow = nullptr;  // owned by the list box
  int tipRow = -1;           // the line the tip is about
  std::wstring tipText;      // the text handed to the tip, kept while it shows

  // The percentage a progress cell shows for text ("0".."99"), or -1 when it is drawn as text.
  static int ProgressOf(const std::wstring& text);

  // A WM_NOTIFY that the dialog received: custom draw and tooltips of a hooked list view. True
  // when handled, with *result the answer for the control.
  static bool OnNotify(const NMHDR* header, LRESULT* result);
  // A WM_CONTEXTMENU for control at the screen position (x, y; -1, -1 from the keyboard). True
  // when the control has a menu callback, which then ran.
  static bool OnContextMenu(HWND control, int x, int y);
};
