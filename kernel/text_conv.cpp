// What text conversion does alike on every platform: the two encoding entry points over the
// platform's encoder, and the UTF-8 decoding rule that decides which bytes are carried.
#include "kernel/text_conv.h"

#include "kernel/text_conv_backend.h"

namespace kernel {

namespace text_conv_backend {

std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t i, std::size_t n,
                           std::uint32_t* value) {
  const unsigned char b = p[i];
  if (b < 0x80) {
    *value = b;
    return 1;
  }
  // Length and smallest value of the sequence that this lead byte starts.
  std::size_t len = 0;
  std::uint32_t cp = 0;
  std::uint32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  }
  if (len == 0 || i + len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *value = cp;
  return len;
}

}  // namespace text_conv_backend

std::optional<std::string> WideToNarrow(std::wstring_view wide) {
  std::string out;
  if (!text_conv_backend::EncodeUtf8(wide, false, out)) return std::nullopt;
  return out;
}

std::string WideToNarrowLossy(std::wstring_view wide) {
  std::string out;
  return text_conv_backend::EncodeUtf8(wide, true, out) ? out : std::string();
}

}  // namespace kernel
