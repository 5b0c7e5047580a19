// File paths on this platform: which characters separate folders, where a program's file lies,
// absolute paths and the form that compares paths. Pure functions, except FindProgram,
// AbsolutePath and ResolvedPath, which look at the file system and the current folder; all are
// thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kernel {

// The characters that separate the folders of a path: "/" on POSIX; "\\/" on Windows, where
// either one does. For find_last_of and friends.
extern const char kPathSeparators[];
extern const wchar_t kWidePathSeparators[];

// The separator this platform joins a folder and a name with: '/' on POSIX, '\\' on Windows.
extern const wchar_t kPathSeparator;

// folder, the separator and the file name of the program: "ClipRemuxer" on POSIX,
// "ClipRemuxer.exe" on Windows.
std::wstring ProgramPathIn(const std::wstring& folder, std::wstring_view program);

// ProgramPathIn(folder, program) when that is an executable file. On POSIX a program missing
// there is looked for in the absolute folders of PATH; on Windows only the folder counts. When
// none is found, ProgramPathIn(folder, program) all the same (its launch then fails).
std::wstring FindProgram(const std::wstring& folder, std::wstring_view program);

// path (UTF-8) made absolute against the current folder and lexically normalised ("." and ".."
// resolved, separators made the platform's own). path itself, widened, when that fails.
std::wstring AbsolutePath(const std::string& path);

// The form under which two paths that name the same file compare equal: on POSIX, path's folder
// resolved as far as it exists (links, "." and ".."), the file name kept byte for byte; on
// Windows, the full path (GetFullPathNameW: "." and "..", either slash) in lower case, since the
// file system there ignores case. path itself when that fails.
std::wstring ResolvedPath(const std::wstring& path);

}  // namespace kernel
