// Renaming on MoveFileExW, which replaces an existing target in one step
// (MOVEFILE_REPLACE_EXISTING) where the C run-time's rename refuses to; existence on
// GetFileAttributesW.
#include <windows.h>

#include "kernel/file_move.h"
#include "kernel/system_path_win32.h"

namespace kernel {

bool MoveFileReplacingWide(const std::wstring& from, const std::wstring& to) {
  if (from.empty() || to.empty()) return false;
  return ::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

bool PathExistsWide(const std::wstring& path) {
  return !path.empty() && ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace kernel
