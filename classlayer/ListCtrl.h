// CListCtrl: a report-style list view (rows of text cells under column headers).
//
// Each row has a text per column and one pointer-sized item data value that the list stores but
// never interprets; whoever puts data there owns what it points to. Column formats (left, centre,
// right) apply to the header and to every cell of the column. Rows keep the order they were
// inserted in; the list is never sorted. GUI thread only (see CWnd).
//
// Beyond text, a cell can be drawn as a progress bar (SetColumnProgressBars) or carry a success
// or failure mark (SetItemMark); either way its text stays exactly what SetItemText set, for
// GetItemText, copying and accessibility. A row can show a tooltip and offer a context menu
// through callbacks that the list keeps for as long as its control exists.
#pragma once

#include <functional>
#include <string>

#include "classlayer/WindowTypes.h"
#include "classlayer/Wnd.h"

class CListCtrl : public CWnd {
 public:
  // Attaches to a list view that CDialog made for a ListView control; styles are the template's.
  void Attach(HWND hWnd, int id) override;

  // LVS_EX_GRIDLINES draws the grid; LVS_EX_FULLROWSELECT selects whole rows (else single cells).
  void SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const { return m_dwExStyle; }

  // Inserts a column at index col with a header text, a format (LVCFMT_*) and a width in pixels.
  // Answers the new column's index, or -1.
  int InsertColumn(int col, const std::wstring& heading, int format, int width);
  int GetColumnCount() const;
  int GetColumnWidth(int col) const;
  int GetColumnFormat(int col) const;
  std::wstring GetColumnHeading(int col) const;

  int GetItemCount() const;
  // Inserts a row at index row (clamped to the end) with text in column 0; answers its index.
  int InsertItem(int row, const std::wstring& text);
  bool DeleteItem(int row);
  bool DeleteAllItems();

  std::wstring GetItemText(int row, int col) const;
  bool SetItemText(int row, int col, const std::wstring& text);
  DWORD_PTR GetItemData(int row) const;
  bool SetItemData(int row, DWORD_PTR data);

  // LVNI_SELECTED from start + 1 onward: the next selected row, or -1.
  int GetNextItem(int start, UINT flags) const;
  // Selects row (or clears the selection with -1). The list holds at most one selected row.
  void SetSelectedRow(int row);

  // In column col, a cell whose text is a whole number from 0 to 99 ("0".."99") is drawn as a
  // progress bar filled to that percentage with the number on it; other texts stay text.
  void SetColumnProgressBars(int col, bool on);
  // How a cell shows that its row ended: success or failure, in colours that follow the desktop
  // theme (light or dark). The text is not changed.
  enum class CellMark { kNone, kSuccess, kFailure };
  bool SetItemMark(int row, int col, CellMark mark);
  CellMark GetItemMark(int row, int col) const;

  // Asked for a row's tooltip each time the pointer rests on it; an empty answer shows none.
  // Plain text; a line feed starts a new line.
  using InfoTipHandler = std::function<std::wstring(int row)>;
  void SetInfoTipHandler(InfoTipHandler handler);
  // Called on a right click (or the menu key) with the row under the pointer (the focused row
  // for the key), or -1 below the last row, and the screen position where a menu belongs.
  using ContextMenuHandler = std::function<void(int row, int screenX, int screenY)>;
  void SetContextMenuHandler(ContextMenuHandler handler);

 private:
  DWORD m_dwExStyle = 0;
};
