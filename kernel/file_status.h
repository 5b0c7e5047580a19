// The kind and size of a file, looked up by path or on an open descriptor, without reading it.
//
// By path the lookup never opens what the path names (see kernel/file_kind.h for why), and links
// are followed. Any thread; the answer may be out of date as soon as it is given.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/file_kind.h"

namespace kernel {

struct FileStatus {
  FileKind kind = FileKind::kMissing;
  // The size in bytes of a regular file; for anything else whatever the system says (the size of
  // a folder, a pipe or a device means nothing).
  std::int64_t size = 0;
};

// The status of what the UTF-8 path names. False when it cannot be looked up; *error, when given,
// then receives the errno value (ENOENT when nothing is there, EACCES when it may not be looked
// at). On success *error is left as it was.
bool GetPathStatus(const std::string& path, FileStatus* status, int* error = nullptr);

// The status of the file open on descriptor fd. False when fd is not open or the lookup failed,
// with *error as above.
bool GetDescriptorStatus(int fd, FileStatus* status, int* error = nullptr);

}  // namespace kernel
