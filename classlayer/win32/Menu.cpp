// The Win32 backend of CMenu: pop-up menus through CreatePopupMenu and TrackPopupMenu.
#include "classlayer/Menu.h"

UINT_PTR CMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner) const {
  if (m_items.empty()) return 0;
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (const Item& item : m_items) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenuW(menu, MF_STRING | (item.flags & MF_GRAYED), item.id, item.text.c_str());
    }
  }
  // The menu belongs to the top-level window of owner, which gets its messages.
  HWND window = owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
  const BOOL chosen = ::TrackPopupMenu(menu, flags | TPM_RETURNCMD, x, y, 0, window, nullptr);
  ::DestroyMenu(menu);
  return chosen > 0 ? static_cast<UINT_PTR>(chosen) : 0;
}
