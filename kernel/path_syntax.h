// How a path is split into its folder and its file name, and how the two are joined again, for
// either platform's path syntax. Pure string functions with no platform calls, so that both
// syntaxes can be exercised on any platform; callers use the platform's own through kernel/path.h
// (FolderOf, FileNameOf, JoinPath). Any thread.
//
// A path's root is the part that names where it starts and that no split may cut:
//   POSIX:   "/"
//   Windows: a drive "C:" or "C:\", a share "\\server\share\", the extended and device prefixes
//            "\\?\C:\", "\\?\UNC\server\share\" and "\\.\NAME\", or a lone leading separator "\".
// On Windows '\' and '/' both separate; a folder is joined to a name with '\'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kernel {

struct PathSyntax {
  std::wstring_view separators;  // each character separates folders
  wchar_t joiner;                // put between a folder and a name by JoinPath
  bool windowsRoots;             // drive letters, shares and the "\\?\" and "\\.\" prefixes
};

inline constexpr PathSyntax kPosixPathSyntax{L"/", L'/', false};
inline constexpr PathSyntax kWindowsPathSyntax{L"\\/", L'\\', true};

// The length of path's root (see above); 0 for a relative path.
std::size_t PathRootLength(std::string_view path, const PathSyntax& syntax);
std::size_t PathRootLength(std::wstring_view path, const PathSyntax& syntax);

// The folder part of path, up to and including its last separator ("C:\cases\" for
// "C:\cases\r.csv"); the root when no separator follows it ("C:" for "C:r.csv"); empty when path
// is a bare file name.
std::string FolderOf(std::string_view path, const PathSyntax& syntax);
std::wstring FolderOf(std::wstring_view path, const PathSyntax& syntax);

// What follows FolderOf(path): the file name; empty when path ends in a separator or is a root.
std::string FileNameOf(std::string_view path, const PathSyntax& syntax);
std::wstring FileNameOf(std::wstring_view path, const PathSyntax& syntax);

// name inside folder: name alone when folder is empty; folder + name when folder already ends in
// a separator (or is a bare drive "C:"); else folder, the syntax's joiner and name.
std::string JoinPath(std::string_view folder, std::string_view name, const PathSyntax& syntax);
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name, const PathSyntax& syntax);

// The extended-length form ("\\?\" prefix) of a full Windows path, which the system's file calls
// take beyond the 260 characters of a plain path: "C:\a\b" becomes "\\?\C:\a\b" and the share
// "\\server\share\a" becomes "\\?\UNC\server\share\a", with every '/' turned into '\' (the
// prefix turns off the system's own clean-up). A path already in an extended or device form
// ("\\?\", "\\.\") and one that is not full (relative, "C:a", "\a") is answered unchanged.
std::wstring ExtendedLengthPath(std::wstring_view fullPath);

}  // namespace kernel
