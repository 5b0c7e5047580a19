// The Win32 backend of the message boxes: MessageBoxW, or the installed handler.
#include "classlayer/MessageBox.h"

#include <utility>

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;  // GUI thread only
  return handler;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

int ShowMessageBox(HWND parent, const std::wstring& text, const std::wstring& caption, UINT type) {
  const CMessageBoxRequest request{text, caption, type};
  if (Handler()) return Handler()(parent, request);
  return ::MessageBoxW(parent, text.c_str(), caption.c_str(), type);
}
