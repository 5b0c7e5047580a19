// POSIX: SHA-256 through OpenSSL's libcrypto (its EVP digest interface).
#include <openssl/evp.h>

#include "kernel/sha256.h"

namespace kernel {

namespace {

// Lower-case hexadecimal text of size bytes.
std::string HexText(const unsigned char* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : m_pState(new State{EVP_MD_CTX_new()}) {
  m_bFailed =
      m_pState->ctx == nullptr || EVP_DigestInit_ex(m_pState->ctx, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(m_pState->ctx);
  delete m_pState;
}

void Sha256::Update(const void* data, std::size_t size) {
  if (m_bFailed || !m_strDigest.empty() || size == 0) return;
  if (EVP_DigestUpdate(m_pState->ctx, data, size) != 1) m_bFailed = true;
}

std::string Sha256::HexDigest() {
  if (m_bFailed) return {};
  if (!m_strDigest.empty()) return m_strDigest;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_pState->ctx, digest, &length) != 1) {
    m_bFailed = true;
    return {};
  }
  m_strDigest = HexText(digest, length);
  return m_strDigest;
}

}  // namespace kernel
