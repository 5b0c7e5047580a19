// Path splitting and joining, written once for narrow and wide text and both syntaxes.
#include "kernel/path_syntax.h"

#include <cstdint>
#include <type_traits>

namespace kernel {

namespace {

template <class Char>
bool IsSeparator(Char c, const PathSyntax& syntax) {
  // Separators are ASCII, so a narrow byte compares against them as it is; a UTF-8 continuation
  // byte (0x80 and up) is never one.
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) < 0x80 &&
         syntax.separators.find(static_cast<wchar_t>(c)) != std::wstring_view::npos;
}

template <class Char>
bool IsAsciiLetter(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the path component that starts at `at`, its trailing separator included when there
// is one.
template <class Char>
std::size_t PastComponent(std::basic_string_view<Char> path, std::size_t at,
                          const PathSyntax& syntax) {
  while (at < path.size() && !IsSeparator(path[at], syntax)) ++at;
  return at < path.size() ? at + 1 : at;
}

// "X:" at `at`, with the separator after it when there is one; 0 when there is no drive there.
template <class Char>
std::size_t DriveLength(std::basic_string_view<Char> path, std::size_t at,
                        const PathSyntax& syntax) {
  if (path.size() < at + 2 || !IsAsciiLetter(path[at]) || path[at + 1] != ':') return 0;
  return path.size() > at + 2 && IsSeparator(path[at + 2], syntax) ? 3 : 2;
}

template <class Char>
std::size_t RootLength(std::basic_string_view<Char> path, const PathSyntax& syntax) {
  if (path.empty()) return 0;
  if (!syntax.windowsRoots) return IsSeparator(path[0], syntax) ? 1 : 0;
  if (const std::size_t drive = DriveLength(path, 0, syntax)) return drive;
  if (!IsSeparator(path[0], syntax)) return 0;
  if (path.size() < 2 || !IsSeparator(path[1], syntax)) return 1;  // "\folder": this drive's root
  // "\\?\" (verbatim) and "\\.\" (devices): then a drive, "UNC\server\share\" or a volume name.
  if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3], syntax)) {
    const std::size_t at = 4;
    if (const std::size_t drive = DriveLength(path, at, syntax)) return at + drive;
    const std::basic_string_view<Char> rest = path.substr(at);
    if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
        (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
        IsSeparator(rest[3], syntax)) {
      return PastComponent(path, PastComponent(path, at + 4, syntax), syntax);
    }
    return PastComponent(path, at, syntax);
  }
  // "\\server\share\".
  return PastComponent(path, PastComponent(path, 2, syntax), syntax);
}

template <class Char>
std::size_t FolderLength(std::basic_string_view<Char> path, const PathSyntax& syntax) {
  const std::size_t root = RootLength(path, syntax);
  for (std::size_t i = path.size(); i > root; --i) {
    if (IsSeparator(path[i - 1], syntax)) return i;
  }
  return root;
}

template <class Char>
std::basic_string<Char> Join(std::basic_string_view<Char> folder, std::basic_string_view<Char> name,
                             const PathSyntax& syntax) {
  std::basic_string<Char> joined(folder);
  const bool bareDrive =
      syntax.windowsRoots && folder.size() == 2 && folder[1] == ':' && IsAsciiLetter(folder[0]);
  if (!folder.empty() && !IsSeparator(folder.back(), syntax) && !bareDrive) {
    joined += static_cast<Char>(syntax.joiner);
  }
  joined += name;
  return joined;
}

}  // namespace

std::size_t PathRootLength(std::string_view path, const PathSyntax& syntax) {
  return RootLength(path, syntax);
}
std::size_t PathRootLength(std::wstring_view path, const PathSyntax& syntax) {
  return RootLength(path, syntax);
}

std::string FolderOf(std::string_view path, const PathSyntax& syntax) {
  return std::string(path.substr(0, FolderLength(path, syntax)));
}
std::wstring FolderOf(std::wstring_view path, const PathSyntax& syntax) {
  return std::wstring(path.substr(0, FolderLength(path, syntax)));
}

std::string FileNameOf(std::string_view path, const PathSyntax& syntax) {
  return std::string(path.substr(FolderLength(path, syntax)));
}
std::wstring FileNameOf(std::wstring_view path, const PathSyntax& syntax) {
  return std::wstring(path.substr(FolderLength(path, syntax)));
}

std::string JoinPath(std::string_view folder, std::string_view name, const PathSyntax& syntax) {
  return Join(folder, name, syntax);
}
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name, const PathSyntax& syntax) {
  return Join(folder, name, syntax);
}

std::wstring ExtendedLengthPath(std::wstring_view fullPath) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  std::wstring path(fullPath);
  if (path.size() >= 4 && separator(path[0]) && separator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && separator(path[3])) {
    return path;  // already extended, or a device
  }
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  const bool drive = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') ||
                                          (path[0] >= L'a' && path[0] <= L'z')) &&
                     path[1] == L':' && path[2] == L'\\';
  if (drive) return L"\\\\?\\" + path;
  const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
  if (share) return L"\\\\?\\UNC\\" + path.substr(2);
  return std::wstring(fullPath);
}

}  // namespace kernel
