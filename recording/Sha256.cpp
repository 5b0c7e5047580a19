#include "recording/Sha256.h"

#include <memory>

#include "kernel/file_read.h"
#include "recording/BackgroundSha256.h"

std::string Sha256OfFd(int fd, std::int64_t* size) {
  // Pieces as large as dd's: few system calls, and the digest runs over long stretches. The digest
  // runs on a thread of its own, so the next piece is read while the last one is digested.
  constexpr std::size_t kPiece = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kPiece]);
  CBackgroundSha256 hash;
  std::int64_t at = 0;
  for (;;) {
    const std::int64_t n = kernel::ReadAt(fd, buffer.get(), kPiece, at);
    if (n < 0) return {};
    if (n == 0) break;
    hash.Update(buffer.get(), static_cast<std::size_t>(n));
    at += n;
  }
  if (size != nullptr) *size = at;
  return hash.HexDigest();
}
