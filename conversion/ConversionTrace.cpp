#include "conversion/ConversionTrace.h"

#include <cstdio>

#include "kernel/escaped_text.h"
#include "kernel/text_conv.h"

void TraceLine(const char* format, const std::wstring& text) {
  const auto narrow = kernel::WideToNarrow(text);
  // Names in the text may hold control characters: shown escaped, one trace stays one line.
  std::printf(format, narrow ? kernel::EscapeControls(*narrow).c_str() : "(null)");
  std::fflush(stdout);
}
