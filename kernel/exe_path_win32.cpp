// The executable's path from GetModuleFileNameW, read with a buffer that grows until the whole
// path fits (a cut path fills the buffer to its last character).
#include <windows.h>

#include <vector>

#include "kernel/exe_path.h"
#include "kernel/text_conv.h"

namespace kernel {

std::wstring ExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::wstring(buf.data(), n);
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string ExecutablePathNarrow() {
  return WideToNarrowLossy(ExecutablePath());
}

}  // namespace kernel
