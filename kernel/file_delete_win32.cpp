// File deletion with DeleteFileW; narrow paths are UTF-8 and are widened first, so any name works
// whatever the system's code page is.
#include <windows.h>

#include "kernel/file_delete.h"
#include "kernel/system_path_win32.h"
#include "kernel/text_conv.h"

namespace kernel {

bool DeleteFileNarrow(const std::string& path) {
  return DeleteFileWide(NarrowToWide(path));
}

bool DeleteFileWide(const std::wstring& path) {
  return !path.empty() && ::DeleteFileW(SystemPath(path).c_str()) != 0;
}

}  // namespace kernel
