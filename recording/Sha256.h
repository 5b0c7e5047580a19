// The SHA-256 of a whole file (kernel::Sha256 over kernel::ReadAt, digested on a thread of its
// own).
//
// Threads: any thread.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/sha256.h"

// The SHA-256 of the file open on fd (kernel/file_read.h), read by position from its start to its
// end in large pieces; empty when a read failed. size receives the bytes hashed.
std::string Sha256OfFd(int fd, std::int64_t* size = nullptr);
