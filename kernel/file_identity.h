// The identity of a file or folder: what tells two names of one object apart from two objects
// (the device and the inode here; the volume serial number and the file index on the other
// platform). Used to walk a folder tree without entering a folder twice through a link.
// Any thread.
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

// The identity of the object that path names, links followed. False when it cannot be read.
bool GetFileIdentity(const std::string& path, FileIdentity* identity);

}  // namespace kernel
