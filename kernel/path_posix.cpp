// POSIX paths: '/' separates folders, programs have no extension, and a program missing from the
// tool's folder may come from PATH.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kernel/path.h"
#include "kernel/text_conv.h"

namespace kernel {

extern const char kPathSeparators[] = "/";
extern const wchar_t kWidePathSeparators[] = L"/";
extern const wchar_t kPathSeparator = L'/';

const PathSyntax& PlatformPathSyntax() {
  return kPosixPathSyntax;
}

namespace {

bool IsExecutableFile(const std::wstring& path) {
  const auto narrow = WideToNarrow(path);
  return narrow && !narrow->empty() && ::access(narrow->c_str(), X_OK) == 0;
}

}  // namespace

std::wstring ProgramPathIn(const std::wstring& folder, std::wstring_view program) {
  return folder + kPathSeparator + std::wstring(program);
}

std::wstring FindProgram(const std::wstring& folder, std::wstring_view program) {
  const std::wstring beside = ProgramPathIn(folder, program);
  if (IsExecutableFile(beside)) return beside;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // An empty entry means the current folder; only absolute entries are taken, so that the
    // converter never depends on where the tool was started from.
    if (dir.empty() || dir.front() != '/') continue;
    const std::wstring candidate = ProgramPathIn(NarrowToWide(dir), program);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return beside;
}

std::wstring AbsolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return NarrowToWide(absolute.lexically_normal().string());
}

std::wstring ResolvedPath(const std::wstring& path) {
  const auto narrow = WideToNarrow(path);
  if (!narrow) return path;
  std::error_code ec;
  const std::filesystem::path p(*narrow);
  const std::filesystem::path folder = std::filesystem::weakly_canonical(
      p.has_parent_path() ? p.parent_path() : std::filesystem::path("."), ec);
  if (ec) return path;
  return NarrowToWide((folder / p.filename()).native());
}

}  // namespace kernel
