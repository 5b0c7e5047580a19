/*
 * Moves text to and from the system clipboard through Qt; outgoing text passes through
 * kernel::DisplayText, and a missing clipboard gives false or empty text.
 */
#include "classlayer/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "kernel/text_conv.h"

bool SetClipboardText(const std::wstring& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromStdWString(kernel::DisplayText(text)));
  return true;
}

std::wstring GetClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->text().toStdWString() : std::wstring();
}
