// POSIX (Linux): sync_file_range with SYNC_FILE_RANGE_WRITE starts the write-back of dirty pages
// in the range and returns without waiting for it to complete.
#include <fcntl.h>

#include "kernel/write_back.h"

namespace kernel {

void StartWriteBack(int fd, std::int64_t offset, std::int64_t length) {
  if (fd < 0 || offset < 0 || length <= 0) return;
  // A failure (a file system without it, a pipe) leaves the data to the usual write-back.
  (void)::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                          SYNC_FILE_RANGE_WRITE);
}

}  // namespace kernel
