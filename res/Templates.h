// The program's resources as data: dialog templates and the string table.
#pragma once

#include <map>
#include <string>

#include "classlayer/DialogTemplate.h"

// The template with this IDD_ number; null for an unknown one.
const CDialogTemplate* FindDialogTemplate(int id);

// The program's string table: id to text.
std::map<int, std::wstring> ProgramStringTable();

// Registers the program's string table with the class layer (Resources.h) and makes the icons
// reachable (on Qt, its resources; on Windows the executable carries them). Call once before the
// first dialog is made; calling again is harmless.
void InitProgramResources();
