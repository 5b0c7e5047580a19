// Windows: SHA-256 through the system's CNG (bcrypt): one algorithm provider for the process,
// one hash object per stream.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <vector>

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

void Sha256::Update(const void* data, std::size_t size) {
  if (m_bFailed || !m_strDigest.empty()) return;
  // BCryptHashData takes at most a ULONG of bytes at a time.
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    if (!Succeeded(::BCryptHashData(m_pState->hash, const_cast<PUCHAR>(bytes), piece, 0))) {
      m_bFailed = true;
      return;
    }
    bytes += piece;
    size -= piece;
  }
}

std::string Sha256::HexDigest() {
  if (m_bFailed) return {};
  if (!m_strDigest.empty()) return m_strDigest;
  unsigned char digest[32];
  if (!Succeeded(::BCryptFinishHash(m_pState->hash, digest, sizeof digest, 0))) {
    m_bFailed = true;
    return {};
  }
  m_strDigest = HexText(digest, sizeof digest);
  return m_strDigest;
}

}  // namespace kernel
