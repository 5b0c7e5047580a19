// CMenu: a menu as a list of items (text items with a command id, and separators).
//
// It stands for the window's system menu: on Linux the window manager keeps the real one to
// itself, so CDialog shows these items as the dialog's context menu and sends a chosen item's id
// as WM_SYSCOMMAND. It is also a pop-up menu of its own (TrackPopupMenu), for context menus.
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "classlayer/WindowTypes.h"

class CMenu {
 public:
  struct Item {
    UINT flags;  // MF_STRING (with MF_GRAYED for an item that cannot be chosen) or MF_SEPARATOR
    UINT_PTR id;
    std::wstring text;  // '&' marks the mnemonic letter
  };

  // Appends an item; a separator ignores id and text. Answers true.
  bool AppendMenu(UINT flags, UINT_PTR id = 0, const std::wstring& text = std::wstring());
  const std::vector<Item>& Items() const { return m_items; }
  int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }

  // Shows the menu as a pop-up at the screen position (x, y) over owner (a control or a dialog's
  // window) and waits until the operator chose an item or dismissed the menu. Answers the chosen
  // item's id, or 0 when none was chosen (as with TPM_RETURNCMD, which is the only mode here;
  // flags are otherwise the platform's and change nothing).
  UINT_PTR TrackPopupMenu(UINT flags, int x, int y, HWND owner) const;

 private:
  std::vector<Item> m_items;
};
