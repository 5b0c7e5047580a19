#include "recording/Sha256.h"

#include <errno.h>
#include <unistd.h>

#include <memory>

#include <openssl/evp.h>

CSha256::CSha256() : m_pCtx(EVP_MD_CTX_new()) {
  m_bFailed = m_pCtx == nullptr || EVP_DigestInit_ex(m_pCtx, EVP_sha256(), nullptr) != 1;
}

CSha256::~CSha256() {
  EVP_MD_CTX_free(m_pCtx);
}

void CSha256::Update(const void* data, std::size_t size) {
  if (m_bFailed || !m_strDigest.empty() || size == 0) return;
  if (EVP_DigestUpdate(m_pCtx, data, size) != 1) m_bFailed = true;
}

std::string CSha256::HexDigest() {
  if (m_bFailed) return {};
  if (!m_strDigest.empty()) return m_strDigest;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_pCtx, digest, &length) != 1) {
    m_bFailed = true;
    return {};
  }
  static const char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    m_strDigest += kHex[digest[i] >> 4];
    m_strDigest += kHex[digest[i] & 15];
  }
  return m_strDigest;
}

std::string Sha256OfFd(int fd, std::int64_t* size) {
  // Pieces as large as dd's: few system calls, and the digest runs over long stretches.
  constexpr std::size_t kPiece = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kPiece]);
  CSha256 hash;
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.get(), kPiece, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    hash.Update(buffer.get(), static_cast<std::size_t>(n));
    at += n;
  }
  if (size != nullptr) *size = at;
  return hash.HexDigest();
}
