// Renaming a file within its file system, and asking whether a path names anything.
#pragma once

#include <string>

namespace kernel {

// Renames the file at from to to, replacing a file at to (the platform's MoveFileEx with
// MOVEFILE_REPLACE_EXISTING). Both are wide paths on one file system. True when renamed; a path
// that cannot be encoded renames nothing and answers false. Thread-safe.
bool MoveFileReplacingWide(const std::wstring& from, const std::wstring& to);

// Whether anything (a file, a folder, a link, even a dangling one) stands at the wide path.
bool PathExistsWide(const std::wstring& path);

}  // namespace kernel
