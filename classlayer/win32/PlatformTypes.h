// The Win32 backend's window-system types, message numbers and style bits: the system's own, from
// its headers (classlayer/WindowTypes.h includes this file). HWND and HICON are the system's
// handles.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <shellapi.h>

// The id of controls that nobody addresses, as resource scripts write it.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
