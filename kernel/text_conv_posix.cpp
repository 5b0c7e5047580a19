// UTF-8 backend of the text conversion. Nothing here depends on the process locale, so the
// result is the same whichever locale the dialog has set.
#include <cstdint>

#include "kernel/text_conv.h"
#include "kernel/text_conv_backend.h"

namespace kernel {

namespace text_conv_backend {

// Each value of wide is one code point (UTF-32), encoded here directly.
bool EncodeUtf8(std::wstring_view wide, bool replace, std::string& out) {
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto cp = static_cast<std::uint32_t>(wc);
    if (IsEscapedByte(cp) && !replace) {
      out.push_back(static_cast<char>(cp - kEscapeBase));
      continue;
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      if (!replace) return false;
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return true;
}

}  // namespace text_conv_backend

using text_conv_backend::kEscapeBase;

std::wstring NarrowToWide(std::string_view narrow) {
  std::wstring out;
  out.reserve(narrow.size());
  const auto* p = reinterpret_cast<const unsigned char*>(narrow.data());
  const std::size_t n = narrow.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {  // ASCII, the common case, without the call
      out.push_back(static_cast<wchar_t>(p[i++]));
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t len = text_conv_backend::Utf8SequenceAt(p, i, n, &cp);
    if (len > 0) {
      out.push_back(static_cast<wchar_t>(cp));
      i += len;
    } else {
      out.push_back(static_cast<wchar_t>(kEscapeBase + p[i]));
      ++i;
    }
  }
  return out;
}

std::wstring DisplayText(std::wstring_view wide) {
  std::wstring out(wide);
  for (wchar_t& wc : out) {
    const auto cp = static_cast<std::uint32_t>(wc);
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) wc = L'\uFFFD';
  }
  return out;
}

}  // namespace kernel
