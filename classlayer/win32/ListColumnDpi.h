// Column widths of the system's list view at any DPI. The dialog's code gives and reads widths in
// pixels of a 96-dpi screen, as its layout is designed; the list holds them in its own pixels,
// scaled by the DPI of the monitor its window is on, and rescaled when the window moves to a
// monitor of another DPI.
//
// UI thread only.
#pragma once

#include <windows.h>

namespace classlayer_win32 {

// The DPI of the monitor the window is on (GetDpiForWindow where the system has it, else the
// screen's); 96 when neither answers.
int WindowDpi(HWND window);

// A width in 96-dpi pixels as pixels of the list's window, and back.
int ToListPixels(HWND list, int width);
int FromListPixels(HWND list, int pixels);

// Rescales the columns of every list view among the dialog's children to the DPI newDpi, from the
// DPI their widths were set for; called on WM_DPICHANGED.
void RescaleListColumns(HWND dialog, int newDpi);

}  // namespace classlayer_win32
