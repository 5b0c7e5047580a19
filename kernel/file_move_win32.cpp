// Renaming on MoveFileExW, which replaces an existing target in one step
// (MOVEFILE_REPLACE_EXISTING) where the C run-time's rename refuses to; existence on
// GetFileAttributesW.
#include <windows.h>

#include "kernel/file_move.h"

namespace kernel {

bool MoveFileReplacingWide(const std::wstring& from, const std::wstring& to) {
  if (from.empty() || to.empty()) return false;
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool PathExistsWide(const std::wstring& path) {
  return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace kernel
