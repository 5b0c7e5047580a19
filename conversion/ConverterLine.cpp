#include "conversion/ConverterLine.h"

#include "kernel/text_conv.h"

ConverterLine ParseConverterLine(std::string_view raw) {
  ConverterLine line;
  // The kind is decided by the first 7 bytes; a shorter line is of no kind.
  if (raw.size() < 7) return line;
  if (raw.compare(0, 7, "@@[cv]=") == 0) {
    line.kind = ConverterLine::Kind::kFact;
    const std::string_view rest = raw.substr(7);
    line.fact = std::string(rest.substr(0, rest.find('\0')));
    return line;
  }
  const bool error = raw.compare(0, 7, "@@[cv]-") == 0;
  const bool progress = !error && raw.compare(0, 7, "@@[cv]+") == 0;
  if (!error && !progress) return line;

  // The line is decoded up to a NUL byte, as a zero-terminated text would be.
  const std::wstring wide = kernel::NarrowToWide(raw.substr(0, raw.find('\0')));
  std::wstring t = wide.size() > 7 ? wide.substr(7) : std::wstring();

  if (error) {
    // The message keeps the converter's line end.
    line.kind = ConverterLine::Kind::kError;
    line.message = std::move(t);
    return line;
  }
  line.kind = ConverterLine::Kind::kProgress;

  // Drop the last line feed and the one character before it (the CR of CR LF).
  const auto lf = t.rfind(L'\n');
  const long long keep = lf == std::wstring::npos ? -2 : static_cast<long long>(lf) - 1;
  t = keep > 0 ? t.substr(0, static_cast<std::size_t>(keep)) : std::wstring();

  const auto marker = t.find(L">##<");
  line.name = marker == std::wstring::npos ? std::wstring() : t.substr(0, marker);

  // value = the last n characters, n = length - q - 9, q the position of "Progress:" or -1.
  const auto found = t.find(L"Progress:");
  const long long q = found == std::wstring::npos ? -1 : static_cast<long long>(found);
  const long long len = static_cast<long long>(t.size());
  const long long n = len - q - 9;
  if (n >= len) {
    line.value = t;
  } else if (n > 0) {
    line.value = t.substr(static_cast<std::size_t>(len - n));
  }
  return line;
}
