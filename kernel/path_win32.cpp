// Windows paths: '\' joins (either slash separates), programs end in ".exe" and are taken from the
// tool's folder only, and GetFullPathNameW makes a path absolute.
#include <windows.h>

#include <vector>

#include "kernel/path.h"
#include "kernel/text_conv.h"

namespace kernel {

extern const char kPathSeparators[] = "\\/";
extern const wchar_t kWidePathSeparators[] = L"\\/";
extern const wchar_t kPathSeparator = L'\\';

const PathSyntax& PlatformPathSyntax() {
  return kWindowsPathSyntax;
}

std::wstring ProgramPathIn(const std::wstring& folder, std::wstring_view program) {
  return folder + kPathSeparator + std::wstring(program) + L".exe";
}

std::wstring FindProgram(const std::wstring& folder, std::wstring_view program) {
  return ProgramPathIn(folder, program);
}

namespace {

std::wstring FullPath(const std::wstring& wide) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return wide;
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n + 1);
  }
}

}  // namespace

std::wstring AbsolutePath(const std::string& path) {
  return FullPath(NarrowToWide(path));
}

std::wstring ResolvedPath(const std::wstring& path) {
  std::wstring full = FullPath(path);
  if (!full.empty()) ::CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

}  // namespace kernel
