// What the class layer's shared sources ask of the chosen backend (qt/ or win32/), which defines
// each of these. For the class layer's own sources only; GUI thread, as the callers.
#pragma once

#include <memory>
#include <string>

#include "classlayer/WindowTypes.h"

class CWndHold;

// Wnd.cpp: a hold on a control that notices when the control is destroyed, and the control it
// holds (null once the control is gone).
std::shared_ptr<CWndHold> HoldWindow(HWND hWnd);
HWND HeldWindow(const CWndHold& hold);

// DataExchange.cpp: the caption of the message that DDX_Text shows for a value it refuses, and
// the edit's focus with all of its text selected, for the operator to correct it.
std::wstring ExchangeMessageCaption();
void FocusAndSelectAll(HWND edit);

// Resources.cpp: the string with this id from the program's own resources, for what the
// registered table lacks; empty when there is none.
std::wstring LoadModuleString(int id);
