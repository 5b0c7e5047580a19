// kernel::Sha256: the SHA-256 of a byte stream, through the platform's digest service (OpenSSL's
// libcrypto EVP interface on POSIX, the system's CNG on Windows).
//
// Feed the bytes in order with Update, then take the digest once with HexDigest.
//
// Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <string>

namespace kernel {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t size);
  // The digest as 64 lower-case hexadecimal digits; empty when the digest service failed. Ends
  // the stream: later calls answer the same text.
  std::string HexDigest();

 private:
  static constexpr std::size_t kDigestBytes = 32;
  // The platform's part of Update and HexDigest: false when the digest service fails.
  bool Feed(const void* data, std::size_t size);
  bool Finish(unsigned char (&digest)[kDigestBytes]);

  struct State;  // the platform's digest context
  State* m_pState = nullptr;
  bool m_bFailed = false;
  std::string m_strDigest;
};

}  // namespace kernel
