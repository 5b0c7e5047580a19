// The identity of a file or folder: what tells two names of one object apart from two objects
// (the device and the inode on POSIX; the volume serial number and the file index on Windows,
// whose C run-time stat has no inode). Used to tell whether two paths name the same file and to
// walk a folder tree without entering a folder twice through a link. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kernel {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator<(const FileIdentity& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
  bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

// The identity of the object that the UTF-8 path names, links followed. False when it cannot be
// read (missing, unreadable).
bool GetFileIdentity(const std::string& path, FileIdentity* identity);

// True when both UTF-8 paths exist and are the same file (the same file under two names
// included). False when either is missing or unreadable.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace kernel
