// POSIX: SHA-256 through OpenSSL's libcrypto (its EVP digest interface).
#include <openssl/evp.h>

#include <algorithm>

#include "kernel/sha256.h"

namespace kernel {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

// A null context or a failed init sets m_bFailed, after which Update ignores input and HexDigest
// answers empty text.
Sha256::Sha256() : m_pState(new State{EVP_MD_CTX_new()}) {
  m_bFailed =
      m_pState->ctx == nullptr || EVP_DigestInit_ex(m_pState->ctx, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() {
  // EVP_MD_CTX_free does nothing on null, so a failed allocation needs no check here.
  EVP_MD_CTX_free(m_pState->ctx);
  delete m_pState;
}

bool Sha256::Feed(const void* data, std::size_t size) {
  return EVP_DigestUpdate(m_pState->ctx, data, size) == 1;
}

bool Sha256::Finish(unsigned char (&digest)[kDigestBytes]) {
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The digest lands in a buffer of the library's largest digest size; only a length of exactly 32
  // bytes counts as success.
  if (EVP_DigestFinal_ex(m_pState->ctx, full, &length) != 1 || length != kDigestBytes) {
    return false;
  }
  std::copy(full, full + kDigestBytes, digest);
  return true;
}

}  // namespace kernel
