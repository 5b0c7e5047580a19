/*
 * Turns a list of entries into a pop-up menu, tracks it with TPM_RETURNCMD so that the choice
 * comes back as a return value, and runs the chosen entry's action.
 */
#include "ui/ContextMenu.h"

#include "classlayer/Menu.h"

void ShowContextMenu(const std::vector<ContextMenuEntry>& entries, int x, int y, HWND owner) {
  CMenu menu;
  // Item ids are the entries' positions plus one, so that 0 stays "nothing chosen".
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ContextMenuEntry& entry = entries[i];
    if (entry.text.empty()) {
      menu.AppendMenu(MF_SEPARATOR);
    } else {
      menu.AppendMenu(MF_STRING | (entry.enabled ? 0u : MF_GRAYED), i + 1, entry.text);
    }
  }
  const UINT_PTR chosen = menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, owner);
  // 0 means the menu was dismissed, and ids out of range are ignored; enabled and run are checked
  // again before the call.
  if (chosen == 0 || chosen > entries.size()) return;
  const ContextMenuEntry& entry = entries[chosen - 1];
  if (entry.enabled && entry.run) entry.run();
}
