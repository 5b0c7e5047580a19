// CListBox: a list of plain text lines with at most one selected line.
//
// Lines are placed where InsertString says and never re-sorted. No horizontal extent is kept, so
// a line wider than the box is cut at its edge; GetText still gives it whole. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "classlayer/Menu.h"
#include "classlayer/Wnd.h"

class QListWidget;

class CListBox : public CWnd {
 public:
  void Attach(QWidget* widget, int id) override;

  int GetCount() const;
  // Inserts text before line index (-1 or past the end: at the end); answers its index or LB_ERR.
  int InsertString(int index, const std::wstring& text);
  // The selected line's index, or LB_ERR with no selection.
  int GetCurSel() const;
  // Selects line index (LB_ERR, or -1, clears the selection); answers LB_ERR for a bad index.
  int SetCurSel(int index);
  // The whole text of line index; empty for a bad index.
  std::wstring GetText(int index) const;

  // A right click on the list shows menu (copied); the id of the item chosen goes to onChosen,
  // and nothing happens when the menu is closed without a choice. Call once, after Attach.
  void SetContextMenu(const CMenu& menu, std::function<void(UINT_PTR id)> onChosen);

 private:
  QListWidget* List() const;
};
