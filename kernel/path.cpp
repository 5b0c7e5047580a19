// Path splitting and joining in this platform's syntax; the platform sources say which syntax
// that is (PlatformPathSyntax).
#include "kernel/path.h"

namespace kernel {

std::string FolderOf(std::string_view path) {
  return FolderOf(path, PlatformPathSyntax());
}
std::wstring FolderOf(std::wstring_view path) {
  return FolderOf(path, PlatformPathSyntax());
}

std::string FileNameOf(std::string_view path) {
  return FileNameOf(path, PlatformPathSyntax());
}
std::wstring FileNameOf(std::wstring_view path) {
  return FileNameOf(path, PlatformPathSyntax());
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return JoinPath(folder, name, PlatformPathSyntax());
}
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  return JoinPath(folder, name, PlatformPathSyntax());
}

}  // namespace kernel
