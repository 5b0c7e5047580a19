#include "conversion/ConversionTrace.h"

#include <cstdio>

#include "kernel/text_conv.h"

void TraceLine(const char* format, const std::wstring& text) {
  const auto narrow = kernel::WideToNarrow(text);
  std::printf(format, narrow ? narrow->c_str() : "(null)");
  std::fflush(stdout);
}
