#include "kernel/file_move.h"

#include <stdio.h>
#include <sys/stat.h>

#include "kernel/text_conv.h"

namespace kernel {

bool MoveFileReplacingWide(const std::wstring& from, const std::wstring& to) {
  const auto a = WideToNarrow(from);
  const auto b = WideToNarrow(to);
  // rename() replaces an existing file at the target in one step.
  return a && b && ::rename(a->c_str(), b->c_str()) == 0;
}

bool PathExistsWide(const std::wstring& path) {
  const auto narrow = WideToNarrow(path);
  struct stat st {};
  return narrow && ::lstat(narrow->c_str(), &st) == 0;
}

}  // namespace kernel
