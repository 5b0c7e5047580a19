// Starting the write-back of a file's new data to its disk early, without waiting for it.
//
// A program that writes a large file and then reads it back or goes on computing leaves the
// operating system to write the data out later, all at once; whoever then flushes the disk (a
// `sync`, the next program's fsync) waits for all of it. Starting the write-back of each large
// stretch as soon as it is written lets the disk work while the program goes on, so that the data
// is on disk, or nearly so, when the program ends. The pages stay in the cache: reading them back
// costs no disk read.
//
// Any thread; fd is any descriptor open for writing (the C run-time's on Windows).
#pragma once

#include <cstdint>

namespace kernel {

// Asks the system to start writing bytes [offset, offset + length) of the file open on fd to disk
// and answers at once; nothing is waited for and no failure is reported (the data is written
// later in any case). Where the system has no such request, it does nothing.
void StartWriteBack(int fd, std::int64_t offset, std::int64_t length);

}  // namespace kernel
