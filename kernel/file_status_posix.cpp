// File status on stat and fstat.
#include <sys/stat.h>

#include <cerrno>

#include "kernel/file_status.h"

namespace kernel {

namespace {

// Anything neither a regular file nor a folder (FIFO, device, socket) becomes kOther; the size is
// copied for every kind.
FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  if (S_ISREG(st.st_mode)) {
    status.kind = FileKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = FileKind::kFolder;
  } else {
    status.kind = FileKind::kOther;
  }
  status.size = static_cast<std::int64_t>(st.st_size);
  return status;
}

}  // namespace

bool GetPathStatus(const std::string& path, FileStatus* status, int* error) {
  struct stat st {};
  // stat follows links, so a dangling link fails here with errno from the lookup, and *status is
  // left untouched.
  if (::stat(path.c_str(), &st) != 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  *status = StatusOf(st);
  return true;
}

bool GetDescriptorStatus(int fd, FileStatus* status, int* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  *status = StatusOf(st);
  return true;
}

}  // namespace kernel
