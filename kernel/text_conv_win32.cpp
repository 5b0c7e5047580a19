// Text conversion with WideCharToMultiByte and MultiByteToWideChar. The narrow side is UTF-8
// (CP_UTF8), as on the other platform: the programs run with UTF-8 as their code page (their
// manifest), so narrow paths handed to the C run-time are UTF-8 as well. Wide text is UTF-16, so a
// character above U+FFFF is a surrogate pair.
//
// Undecodable bytes: the carried values U+DC80 to U+DCFF are low surrogates; standing alone (not
// after a high surrogate) they are the carried bytes. Valid stretches go through the system's
// calls with their strict flags; only the bytes and values around them are handled here.
#include <windows.h>

#include <climits>
#include <cstdint>

#include "kernel/text_conv.h"
#include "kernel/text_conv_backend.h"

namespace kernel {

using text_conv_backend::IsEscapedByte;
using text_conv_backend::kEscapeBase;

namespace {

bool IsHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Appends the UTF-8 form of a stretch that holds no carried byte; false when it holds a lone
// surrogate and replace is not set (with replace set, each one becomes U+FFFD).
bool EncodeRun(std::wstring_view wide, bool replace, std::string& out) {
  if (wide.empty()) return true;
  if (wide.size() > INT_MAX) return false;
  const int inLen = static_cast<int>(wide.size());
  // WC_ERR_INVALID_CHARS refuses a lone surrogate instead of replacing it.
  const DWORD flags = replace ? 0 : WC_ERR_INVALID_CHARS;
  const int n =
      ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), inLen, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), inLen, out.data() + at, n, nullptr, nullptr);
  return true;
}

}  // namespace

// The stretches between carried bytes go to EncodeRun; each carried byte becomes that byte, or
// U+FFFD with replace set. A carried value right after a high surrogate is the second half of a
// pair, not a carried byte.
bool text_conv_backend::EncodeUtf8(std::wstring_view wide, bool replace, std::string& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool paired = i > 0 && IsHighSurrogate(wide[i - 1]);
    if (!IsEscapedByte(wide[i]) || paired) continue;
    if (!EncodeRun(wide.substr(start, i - start), replace, out)) return false;
    if (replace) {
      out += "\xEF\xBF\xBD";
    } else {
      out.push_back(static_cast<char>(wide[i] - kEscapeBase));
    }
    start = i + 1;
  }
  return EncodeRun(wide.substr(start), replace, out);
}

namespace {

// Appends the UTF-16 form of valid UTF-8.
void DecodeRun(std::string_view narrow, std::wstring& out) {
  if (narrow.empty()) return;
  const int inLen = static_cast<int>(narrow.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, narrow.data(), inLen, nullptr, 0);
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, 0, narrow.data(), inLen, out.data() + at, n);
}

}  // namespace

std::wstring NarrowToWide(std::string_view narrow) {
  if (narrow.empty() || narrow.size() > INT_MAX) return std::wstring();
  const int inLen = static_cast<int>(narrow.size());
  // Valid UTF-8, the common case: one strict call.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, narrow.data(), inLen, nullptr, 0);
  if (n > 0) {
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, narrow.data(), inLen, out.data(), n);
    return out;
  }
  // Otherwise the valid stretches are decoded and each other byte is carried as U+DC00 + byte.
  std::wstring out;
  out.reserve(narrow.size());
  const auto* p = reinterpret_cast<const unsigned char*>(narrow.data());
  const std::size_t size = narrow.size();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < size) {
    std::uint32_t value = 0;
    const std::size_t len = text_conv_backend::Utf8SequenceAt(p, i, size, &value);
    if (len > 0) {
      i += len;
      continue;
    }
    DecodeRun(narrow.substr(start, i - start), out);
    out.push_back(static_cast<wchar_t>(kEscapeBase + p[i]));
    start = ++i;
  }
  DecodeRun(narrow.substr(start), out);
  return out;
}

std::wstring DisplayText(std::wstring_view wide) {
  std::wstring out(wide);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1])) {
      ++i;  // a pair: one character above U+FFFF
    } else if (IsHighSurrogate(out[i]) || IsLowSurrogate(out[i])) {
      out[i] = L'\uFFFD';
    }
  }
  return out;
}

}  // namespace kernel
