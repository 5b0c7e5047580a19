// Column widths by DPI: GetDpiForWindow is looked up in user32 at run time (the system has it
// from Windows 10 version 1607 on); the DPI a list's widths were set for is kept as a window
// property of the list.
#include "classlayer/win32/ListColumnDpi.h"

#include <commctrl.h>

namespace classlayer_win32 {

namespace {

constexpr int kDesignDpi = 96;
const wchar_t kColumnDpiProperty[] = L"RecMorph.ColumnDpi";

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn GetDpiForWindowOfSystem() {
  static const GetDpiForWindowFn fn = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return fn;
}

// The DPI the list's widths are in: the one recorded when its first width was set, else its own.
int ColumnDpi(HWND list) {
  const auto recorded = reinterpret_cast<INT_PTR>(::GetPropW(list, kColumnDpiProperty));
  if (recorded > 0) return static_cast<int>(recorded);
  const int dpi = WindowDpi(list);
  ::SetPropW(list, kColumnDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
  return dpi;
}

BOOL CALLBACK RescaleOne(HWND child, LPARAM newDpi) {
  wchar_t name[32] = {};
  ::GetClassNameW(child, name, 32);
  if (::lstrcmpiW(name, WC_LISTVIEWW) != 0) return TRUE;
  const int oldDpi = ColumnDpi(child);
  const int dpi = static_cast<int>(newDpi);
  if (oldDpi == dpi) return TRUE;
  const HWND header = reinterpret_cast<HWND>(::SendMessageW(child, LVM_GETHEADER, 0, 0));
  const int count =
      header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int col = 0; col < count; ++col) {
    const int width = static_cast<int>(::SendMessageW(child, LVM_GETCOLUMNWIDTH, col, 0));
    ::SendMessageW(child, LVM_SETCOLUMNWIDTH, col, MAKELPARAM(::MulDiv(width, dpi, oldDpi), 0));
  }
  ::SetPropW(child, kColumnDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
  return TRUE;
}

}  // namespace

int WindowDpi(HWND window) {
  UINT dpi = 0;
  if (const GetDpiForWindowFn fn = GetDpiForWindowOfSystem()) dpi = fn(window);
  if (dpi == 0) {
    const HDC dc = ::GetDC(window);
    if (dc != nullptr) {
      dpi = static_cast<UINT>(::GetDeviceCaps(dc, LOGPIXELSX));
      ::ReleaseDC(window, dc);
    }
  }
  return dpi > 0 ? static_cast<int>(dpi) : kDesignDpi;
}

int ToListPixels(HWND list, int width) {
  return ::MulDiv(width, ColumnDpi(list), kDesignDpi);
}

int FromListPixels(HWND list, int pixels) {
  return ::MulDiv(pixels, kDesignDpi, ColumnDpi(list));
}

void RescaleListColumns(HWND dialog, int newDpi) {
  ::EnumChildWindows(dialog, &RescaleOne, static_cast<LPARAM>(newDpi));
}

}  // namespace classlayer_win32
