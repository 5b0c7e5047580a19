// File kinds on stat and open with O_NONBLOCK.
#include "kernel/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kernel {

namespace {

FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  return FileKind::kOther;
}

}  // namespace

FileKind KindOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FileKind::kMissing;
  return KindOfMode(st.st_mode);
}

int OpenRegularFileForReading(const std::string& path, FileKind* kind) {
  // O_NONBLOCK: opening a FIFO does not wait for a writer. It is cleared again for a regular file,
  // where it means nothing anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    if (kind != nullptr) *kind = KindOfPath(path);
    return -1;
  }
  const FileKind k = KindOfMode(st.st_mode);
  if (kind != nullptr) *kind = k;
  if (k != FileKind::kRegular) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace kernel
