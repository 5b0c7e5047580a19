// Writing files on POSIX: fopen on the UTF-8 form of the path ("x" for a new file only).
#include <cerrno>

#include "kernel/file_write.h"
#include "kernel/text_conv.h"

namespace kernel {

const char kTextLineEnd[] = "\n";

std::FILE* CreateFileForWriting(const std::wstring& path, bool mustBeNew) {
  const auto narrow = WideToNarrow(path);
  if (!narrow || narrow->empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return std::fopen(narrow->c_str(), mustBeNew ? "wbx" : "wb");
}

}  // namespace kernel
