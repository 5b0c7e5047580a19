// Resources that dialogs load by number: icons and strings.
//
// Icons come from the program's resources (the Qt backend reads ":/icons/<id>.png", which res/
// holds; the Win32 backend the executable's icon resources); strings come from a table that the
// program registers at start-up. GUI thread, or before any window exists.
#pragma once

#include <map>
#include <string>

#include "classlayer/WindowTypes.h"

// The icon resource id, or null when there is none. The icon is shared: it stays valid for the
// program's life and nobody frees it.
HICON LoadIconResource(int id);

// Registers the string table (id to text); a later table replaces the earlier one.
void SetStringTable(std::map<int, std::wstring> table);
// The string with this id, or an empty string.
std::wstring LoadStringResource(int id);
