// What the shared text conversion (text_conv.cpp) and the platform's text_conv_*.cpp hand each
// other. Not for callers: they use kernel/text_conv.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kernel::text_conv_backend {

// The values that carry an undecodable byte: U+DC00 + byte, for the bytes 0x80 to 0xFF.
inline constexpr std::uint32_t kEscapeBase = 0xDC00;
inline bool IsEscapedByte(std::uint32_t value) {
  return value >= kEscapeBase + 0x80 && value <= kEscapeBase + 0xFF;
}

// Shared: the length of the valid UTF-8 sequence at p[i] (p holding n bytes), with its value in
// *value; 0 when the byte there starts none (a stray continuation byte, an overlong form, a
// cut-off sequence, an encoded surrogate, a value above U+10FFFF).
std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t i, std::size_t n,
                           std::uint32_t* value);

// The platform's: appends the UTF-8 form of wide to out. A carried byte is written as that byte,
// or as U+FFFD with replace set. Any other value that has no UTF-8 form either ends the
// conversion (false) or, with replace set, is written as U+FFFD.
bool EncodeUtf8(std::wstring_view wide, bool replace, std::string& out);

}  // namespace kernel::text_conv_backend
