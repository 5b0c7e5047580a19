// Whether two paths name the same file (the same file under two names included). Thread-safe.
#pragma once

#include <string>

namespace kernel {

// True when both UTF-8 paths exist and are the same file: the same device and inode on POSIX,
// the same volume and file index on Windows. False when either is missing or unreadable.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace kernel
