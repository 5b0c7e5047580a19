// Windows sources only: the form in which a path goes to the system's file calls. A path that
// fits the system's plain limit goes as given; a longer one goes in its extended-length form
// ("\\?\C:\...", "\\?\UNC\server\share\..."), made from its full path, so that files deeper than
// 260 characters can be looked up, opened, renamed and deleted whether or not the system has long
// paths switched on. Any thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/path_syntax.h"

namespace kernel {

// Paths shorter than this go to the system as they are (the shortest of its limits: a folder's
// path must leave room for an 8.3 file name).
inline constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

inline std::wstring SystemPath(const std::wstring& path) {
  if (path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' &&
      (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\') {
    return path;
  }
  std::vector<wchar_t> buf(MAX_PATH);
  DWORD n = 0;
  for (;;) {
    n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return path;
    if (n < buf.size()) break;
    buf.resize(n + 1);
  }
  if (n < kPlainPathLimit) return path;
  return ExtendedLengthPath(std::wstring_view(buf.data(), n));
}

}  // namespace kernel
