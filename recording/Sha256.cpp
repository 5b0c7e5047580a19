#include "recording/Sha256.h"

#include "kernel/file_read.h"
#include "recording/BackgroundSha256.h"

std::string Sha256OfFd(int fd, std::int64_t* size) {
  // Pieces as large as dd's: few system calls, and the digest runs over long stretches. Each piece
  // is read straight into the hasher's own buffer and digested on a thread of its own while the
  // next one is read, so the bytes are neither copied nor waited for.
  CBackgroundSha256 hash;
  std::int64_t at = 0;
  for (;;) {
    std::size_t room = 0;
    std::uint8_t* buffer = hash.Room(&room);
    const std::int64_t n = kernel::ReadAt(fd, buffer, room, at);
    if (n < 0) return {};
    if (n == 0) break;
    hash.Fill(static_cast<std::size_t>(n));
    at += n;
  }
  if (size != nullptr) *size = at;
  return hash.HexDigest();
}
