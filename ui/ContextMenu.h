// The dialog's context menus as lists of entries: each menu is built in one function of the
// dialog, which returns its entries in order, so that a new entry is one more line there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "classlayer/WindowTypes.h"

struct ContextMenuEntry {
  std::wstring text;          // the caption; empty for a separator
  bool enabled = true;        // false: shown, but cannot be chosen
  std::function<void()> run;  // what choosing it does
};

// Shows entries as a pop-up menu at the screen position (x, y) over owner and runs the entry
// chosen, if any. GUI thread.
void ShowContextMenu(const std::vector<ContextMenuEntry>& entries, int x, int y, HWND owner);
