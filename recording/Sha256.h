// CSha256: the SHA-256 of a byte stream, through OpenSSL's libcrypto (its EVP digest interface).
//
// Feed the bytes in order with Update, then take the digest once with HexDigest.
//
// Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct evp_md_ctx_st;

class CSha256 {
 public:
  CSha256();
  ~CSha256();
  CSha256(const CSha256&) = delete;
  CSha256& operator=(const CSha256&) = delete;

  void Update(const void* data, std::size_t size);
  // The digest as 64 lower-case hexadecimal digits; empty when the library failed. Ends the
  // stream: later calls answer the same text.
  std::string HexDigest();

 private:
  evp_md_ctx_st* m_pCtx = nullptr;
  bool m_bFailed = false;
  std::string m_strDigest;
};

// The SHA-256 of the file open on fd, read with pread from its start to its end in large pieces;
// empty when a read failed. size receives the bytes hashed.
std::string Sha256OfFd(int fd, std::int64_t* size = nullptr);
