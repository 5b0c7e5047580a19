// The desktop's clipboard, for text (the platform's OpenClipboard, EmptyClipboard and
// SetClipboardData with Unicode text). GUI thread only.
#pragma once

#include <string>

// Puts text on the clipboard in place of what it held. Bytes of a file name that are not valid
// text (kernel/text_conv.h) go as replacement characters, as the lists show them. Answers false
// when there is no clipboard to put it on.
bool SetClipboardText(const std::wstring& text);
// The clipboard's text; empty when it holds none.
std::wstring GetClipboardText();
