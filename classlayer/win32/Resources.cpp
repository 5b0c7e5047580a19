// The Win32 backend of the resources: icons from the executable's icon resources, strings from
// the registered table, else from the executable's string table.
#include "classlayer/Resources.h"

#include <utility>

namespace {

std::map<int, std::wstring>& Strings() {
  static std::map<int, std::wstring> strings;  // GUI thread only, see the header
  return strings;
}

}  // namespace

HICON LoadIconResource(int id) {
  // Shared: the system keeps the icon for the program's life.
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                         IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

void SetStringTable(std::map<int, std::wstring> table) {
  Strings() = std::move(table);
}

std::wstring LoadStringResource(int id) {
  const auto it = Strings().find(id);
  if (it != Strings().end()) return it->second;
  // LoadStringW with a zero length answers a pointer into the resource itself.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id),
                                   reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(length))
                                       : std::wstring();
}
