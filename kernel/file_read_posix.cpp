// POSIX: open, fstat and pread; off_t has 64 bits in every build of this project.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/file_read.h"

namespace kernel {

int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

void CloseReadFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool ReadFileSize(int fd, std::int64_t* size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *size = static_cast<std::int64_t>(st.st_size);
  return true;
}

std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return static_cast<std::int64_t>(n);
  }
}

}  // namespace kernel
