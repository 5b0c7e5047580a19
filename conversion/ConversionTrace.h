// The engine's diagnostic traces on standard output ("Run: %s\n" and the like).
//
// Any thread; each trace is flushed at once.
#pragma once

#include <string>

// Prints format, which holds one %s, with the UTF-8 form of text ("(null)" when text cannot be
// encoded).
void TraceLine(const char* format, const std::wstring& text);
