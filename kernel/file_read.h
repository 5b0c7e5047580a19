// Reading a file by position: open it for reading, ask its size, read at a 64-bit offset. The
// file is named by a descriptor (the C run-time's on Windows, so that it also names a file that
// the caller opened for writing), and positional reads leave no position behind that another
// reader of the same descriptor would depend on. Any thread; one descriptor may serve several
// threads' positional reads at once on POSIX, on Windows one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kernel {

// Opens the UTF-8 path for reading (not inherited by children, never blocking on a FIFO, other
// programs may go on reading, writing and renaming it). The descriptor, or -1 (errno says why).
// Close it with CloseReadFile.
int OpenForReading(const std::string& path);

void CloseReadFile(int fd);

// The size of the file open on fd in bytes; false when it cannot be read.
bool ReadFileSize(int fd, std::int64_t* size);

// Reads up to size bytes at offset. The bytes read (fewer near the end; 0 at or past the end),
// or -1 on an error. A read that a signal interrupts is made again.
std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset);

}  // namespace kernel
