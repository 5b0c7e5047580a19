// File paths on this platform: which characters separate folders, where a program's file lies,
// and absolute paths. Pure functions, except FindProgram and AbsolutePath, which look at the file
// system and the current folder; all are thread-safe.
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

}  // namespace kernel
