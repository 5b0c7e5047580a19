// Windows: SHA-256 through the system's CNG (bcrypt): one algorithm provider for the process,
// one hash object per stream.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "kernel/sha256.h"

namespace kernel {

namespace {

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

// The provider is opened once and kept: it is thread-safe and costs a registry walk to open.
BCRYPT_ALG_HANDLE Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
    }
    return h;
  }();
  return provider;
}

}  // namespace

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : m_pState(new State) {
  const BCRYPT_ALG_HANDLE provider = Provider();
  // With no object buffer given, CNG keeps the hash object's memory itself.
  m_bFailed = provider == nullptr ||
              !Succeeded(::BCryptCreateHash(provider, &m_pState->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  if (m_pState->hash != nullptr) ::BCryptDestroyHash(m_pState->hash);
  delete m_pState;
}

bool Sha256::Feed(const void* data, std::size_t size) {
  // BCryptHashData takes at most a ULONG of bytes at a time.
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    if (!Succeeded(::BCryptHashData(m_pState->hash, const_cast<PUCHAR>(bytes), piece, 0))) {
      return false;
    }
    bytes += piece;
    size -= piece;
  }
  return true;
}

bool Sha256::Finish(unsigned char (&digest)[kDigestBytes]) {
  return Succeeded(::BCryptFinishHash(m_pState->hash, digest, sizeof digest, 0));
}

}  // namespace kernel
