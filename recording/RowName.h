// The form in which a recording's name travels in a converter's progress line, and in which the
// file list keys its rows to match a progress line to its row.
//
// The name is carried on one text line, so a control character in it (a line feed, a carriage
// return, a tab, ...) would split or garble the line. Each byte 0x00 to 0x1F and 0x7F is written
// as the four characters "\x" and two lowercase hex digits instead ("a\nb" becomes "a\x0ab").
// Lowercase, so that the case-insensitive match leaves the form as it is. The converter escapes
// the name it prints; the file list and the probe escape a row's key the same way, so that both
// sides meet. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

// Narrow text (the converter's side): each control byte escaped.
std::string EscapeControlBytes(std::string_view name);

// Wide text (the file list's side): each control character (U+0000 to U+001F, U+007F) escaped.
std::wstring EscapeControlCharacters(std::wstring_view name);
