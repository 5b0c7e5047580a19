// The Win32 backend of the resources: icons from the executable's icon resources, and the strings
// that the registered table lacks from the executable's string table.
#include "classlayer/Resources.h"

#include "classlayer/Backend.h"

HICON LoadIconResource(int id) {
  // Shared: the system keeps the icon for the program's life.
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                         IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

std::wstring LoadModuleString(int id) {
  // LoadStringW with a zero length answers a pointer into the resource itself.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id),
                                   reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(length))
                                       : std::wstring();
}
