// The Win32 backend of CDesktopOpener: ShellExecuteW with "open".
#include "classlayer/DesktopOpener.h"

#include "classlayer/WindowTypes.h"

bool CDesktopOpener::Open(const std::wstring& path) {
  if (path.empty()) return false;
  const HINSTANCE answer =
      ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values above 32 mean success.
  return reinterpret_cast<INT_PTR>(answer) > 32;
}

CDesktopOpener& CDesktopOpener::Default() {
  static CDesktopOpener opener;
  return opener;
}
