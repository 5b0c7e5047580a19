// What a path names, looked up without opening it, so that a FIFO or a device is never opened by
// accident (opening a FIFO waits for a writer; reading a device may never end).
#pragma once

#include <string>

namespace kernel {

enum class FileKind {
  kMissing,  // nothing there, or it cannot be looked up
  kRegular,  // a regular file (a symbolic link is followed)
  kFolder,   // a folder
  kOther,    // a FIFO, a device, a socket
};

// Any thread. The answer may be out of date as soon as it is given; code that then opens the
// file must check again on what it opened (OpenRegularFileForReading).
FileKind KindOfPath(const std::string& path);

// Opens path for reading only when it is a regular file, checked on the opened descriptor, and
// never waits (a FIFO is opened without waiting for a writer, then refused). Answers the
// descriptor (close-on-exec), or -1; kind, when given, receives what the path named.
int OpenRegularFileForReading(const std::string& path, FileKind* kind = nullptr);

}  // namespace kernel
