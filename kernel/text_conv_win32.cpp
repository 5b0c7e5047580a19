// Text conversion with WideCharToMultiByte and MultiByteToWideChar. The narrow side is UTF-8
// (CP_UTF8), as on the other platform: the programs run with UTF-8 as their code page (their
// manifest), so narrow paths handed to the C run-time are UTF-8 as well. Wide text is UTF-16.
#include <windows.h>

#include <climits>

#include "kernel/text_conv.h"

namespace kernel {

namespace {

std::optional<std::string> Encode(std::wstring_view wide, DWORD flags) {
  if (wide.empty()) return std::string();
  if (wide.size() > INT_MAX) return std::nullopt;
  const int inLen = static_cast<int>(wide.size());
  const int n =
      ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), inLen, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), inLen, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::string> WideToNarrow(std::wstring_view wide) {
  // WC_ERR_INVALID_CHARS refuses a lone surrogate instead of replacing it.
  return Encode(wide, WC_ERR_INVALID_CHARS);
}

std::string WideToNarrowLossy(std::wstring_view wide) {
  // Without the flag, each lone surrogate becomes U+FFFD.
  auto out = Encode(wide, 0);
  return out ? *out : std::string();
}

std::wstring NarrowToWide(std::string_view narrow) {
  if (narrow.empty() || narrow.size() > INT_MAX) return std::wstring();
  const int inLen = static_cast<int>(narrow.size());
  // Without MB_ERR_INVALID_CHARS, invalid sequences become U+FFFD and the rest is kept.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, narrow.data(), inLen, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, narrow.data(), inLen, out.data(), n);
  return out;
}

}  // namespace kernel
