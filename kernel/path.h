// File paths on this platform: which characters separate folders, where a program's file lies,
// absolute paths and the form that compares paths. Pure functions, except FindProgram,
// AbsolutePath and ResolvedPath, which look at the file system and the current folder; all are
// thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "kernel/path_syntax.h"

namespace kernel {

// This platform's path syntax: kPosixPathSyntax, or kWindowsPathSyntax.
const PathSyntax& PlatformPathSyntax();

// Splitting and joining in this platform's syntax (see kernel/path_syntax.h): on Windows either
// slash separates, and a drive, a share or an extended-length prefix stays whole.
//   FolderOf("C:\\cases\\r.csv") == "C:\\cases\\", FileNameOf(...) == "r.csv";
//   JoinPath("C:\\cases", "r.csv") == "C:\\cases\\r.csv" ("/cases/r.csv" from "/cases" on POSIX).
std::string FolderOf(std::string_view path);
std::wstring FolderOf(std::wstring_view path);
std::string FileNameOf(std::string_view path);
std::wstring FileNameOf(std::wstring_view path);
std::string JoinPath(std::string_view folder, std::string_view name);
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// The characters that separate the folders of a path: "/" on POSIX; "\\/" on Windows, where
// either one does. For find_last_of and friends; to split a path, prefer FolderOf and FileNameOf,
// which also keep a Windows drive or share whole.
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
