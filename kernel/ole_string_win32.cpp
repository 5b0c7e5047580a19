// OLE Automation strings from the system's oleaut32.dll (SysAllocStringLen, SysFreeString,
// SysStringLen). The functions are looked up once at run time: their declarations in the system
// headers have C linkage and would clash with this layer's own declarations in one source.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "kernel/ole_string.h"

namespace {

struct OleAutomation {
  using Alloc = wchar_t*(WINAPI*)(const wchar_t*, UINT);
  using Free = void(WINAPI*)(wchar_t*);
  using Len = UINT(WINAPI*)(wchar_t*);
  Alloc alloc = nullptr;
  Free free = nullptr;
  Len len = nullptr;

  OleAutomation() {
    HMODULE dll = ::LoadLibraryW(L"oleaut32.dll");
    if (dll == nullptr) return;
    alloc = reinterpret_cast<Alloc>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "SysAllocStringLen")));
    free = reinterpret_cast<Free>(reinterpret_cast<void*>(::GetProcAddress(dll, "SysFreeString")));
    len = reinterpret_cast<Len>(reinterpret_cast<void*>(::GetProcAddress(dll, "SysStringLen")));
  }
};

// Thread-safe: a function-local static is initialised once.
const OleAutomation& Ole() {
  static const OleAutomation ole;
  return ole;
}

}  // namespace

BSTR SysAllocStringLen(const wchar_t* text, std::uint32_t len) {
  if (Ole().alloc == nullptr) return nullptr;
  BSTR s = Ole().alloc(text, len);
  // The system leaves the characters undefined when no text is given; the contract zero-fills.
  if (s != nullptr && text == nullptr) std::memset(s, 0, len * sizeof(wchar_t));
  return s;
}

void SysFreeString(BSTR s) {
  if (s != nullptr && Ole().free != nullptr) Ole().free(s);
}

std::uint32_t SysStringLen(BSTR s) {
  if (s == nullptr || Ole().len == nullptr) return 0;
  return Ole().len(s);
}

BSTR SysAllocString(const std::wstring& text) {
  return SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}
