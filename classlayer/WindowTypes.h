// The window-system types, message numbers and style bits that the class layer and the dialogs
// built on it share: UINT, DWORD, WPARAM, LPARAM, LRESULT, the WM_*, WS_*, DS_*, LVS_*, MB_* and
// MF_* numbers, IDOK and IDCANCEL, IDC_STATIC, and two opaque handles:
//  - HWND: a window or a control, as CDialog::GetSafeHwnd and CWnd::GetSafeHwnd hand it out;
//  - HICON: an icon, as LoadIconResource hands it out (null: no icon).
// Each backend of the class layer states them in its own PlatformTypes.h (classlayer/qt/ for Qt,
// classlayer/win32/ for Win32, where they are the system's own); the build puts the chosen
// backend's folder on the include path.
#pragma once

#include "PlatformTypes.h"
