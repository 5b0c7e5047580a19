/*
 * Escapes each control character of a narrow or wide name as "\x" and two lowercase hex digits,
 * with one template serving both string widths.
 */
#include "recording/RowName.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsControl(unsigned long c) {
  return c < 0x20 || c == 0x7F;
}

template <typename String, typename View>
String Escape(View name) {
  String out;
  out.reserve(name.size());
  for (const auto ch : name) {
    // A signed byte of 0x80 or above becomes a huge value here, so it is never taken for a control
    // and is copied as it is.
    const auto c = static_cast<unsigned long>(ch);
    if (!IsControl(c)) {
      out.push_back(ch);
      continue;
    }
    out.push_back('\\');
    out.push_back('x');
    // c is below 0x20 or is 0x7F, so c >> 4 is 0, 1 or 7 and stays inside kHex; a line feed (0x0A)
    // gives "0" then "a".
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

}  // namespace

std::string EscapeControlBytes(std::string_view name) {
  return Escape<std::string>(name);
}

std::wstring EscapeControlCharacters(std::wstring_view name) {
  return Escape<std::wstring>(name);
}
