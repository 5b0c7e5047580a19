// What the digest does alike on every platform: the stream's rules (nothing after a failure or
// after the digest was taken) and the digest's hexadecimal text.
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

void Sha256::Update(const void* data, std::size_t size) {
  if (m_bFailed || !m_strDigest.empty() || size == 0) return;
  if (!Feed(data, size)) m_bFailed = true;
}

std::string Sha256::HexDigest() {
  if (m_bFailed) return {};
  if (!m_strDigest.empty()) return m_strDigest;
  unsigned char digest[kDigestBytes];
  if (!Finish(digest)) {
    m_bFailed = true;
    return {};
  }
  m_strDigest = HexText(digest, sizeof digest);
  return m_strDigest;
}

}  // namespace kernel
