// The Win32 backend of the clipboard: Unicode text through OpenClipboard and SetClipboardData.
#include "classlayer/Clipboard.h"

#include <cstring>

#include "classlayer/WindowTypes.h"
#include "kernel/text_conv.h"

// Returns false without touching the clipboard if it cannot be opened. Once it is open, the old
// contents are emptied even when the new text later fails to go in. The stored text is the
// DisplayText form of the argument.
bool SetClipboardText(const std::wstring& text) {
  if (::OpenClipboard(nullptr) == FALSE) return false;
  ::EmptyClipboard();
  const std::wstring shown = kernel::DisplayText(text);
  // The extra character copies the terminating null that c_str() guarantees. For example, 5
  // characters with 2-byte wchar_t take 12 bytes.
  const std::size_t bytes = (shown.size() + 1) * sizeof(wchar_t);
  bool done = false;
  if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = ::GlobalLock(memory)) {
      std::memcpy(data, shown.c_str(), bytes);
      ::GlobalUnlock(memory);
      // The clipboard owns the memory once it took it.
      done = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    // The block is freed only when the clipboard did not take it.
    if (!done) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  return done;
}

// Returns empty when the clipboard cannot be opened or holds no Unicode text. The copy stops at
// the first null.
std::wstring GetClipboardText() {
  if (::OpenClipboard(nullptr) == FALSE) return {};
  std::wstring text;
  if (HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* data = static_cast<const wchar_t*>(::GlobalLock(memory))) {
      text = data;
      ::GlobalUnlock(memory);
    }
  }
  ::CloseClipboard();
  return text;
}
