// CListBox: a list of plain text lines with at most one selected line.
//
// Lines are placed where InsertString says and never re-sorted. No horizontal extent is kept, so
// a line wider than the box is cut at its edge; GetText still gives it whole, and a tooltip
// callback can show it whole. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "classlayer/Menu.h"
#include "classlayer/Wnd.h"

class CListBox : public CWnd {
 public:
  void Attach(HWND hWnd, int id) override;

  int GetCount() const;
  // Inserts text before line index (-1 or past the end: at the end); answers its index or LB_ERR.
  int InsertString(int index, const std::wstring& text);
  // The selected line's index, or LB_ERR with no selection.
  int GetCurSel() const;
  // Selects line index (LB_ERR, or -1, clears the selection); answers LB_ERR for a bad index.
  int SetCurSel(int index);
  // The whole text of line index; empty for a bad index.
  std::wstring GetText(int index) const;

  // Asked for a line's tooltip each time the pointer rests on it; an empty answer shows none.
  using ToolTipHandler = std::function<std::wstring(int index)>;
  void SetToolTipHandler(ToolTipHandler handler);
  // Called on a right click (or the menu key) with the line under the pointer (the focused line
  // for the key), or -1 below the last line, and the screen position where a menu belongs.
  using ContextMenuHandler = std::function<void(int index, int screenX, int screenY)>;
  void SetContextMenuHandler(ContextMenuHandler handler);
};
