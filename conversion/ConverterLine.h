// What one line of the companion converter's output says: a progress report ("@@[cv]+"), an
// error report ("@@[cv]-"), a fact about the finished AVI ("@@[cv]=", conversion/AviFacts.h) or
// anything else. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

struct ConverterLine {
  enum class Kind { kOther, kError, kProgress, kFact };
  Kind kind = Kind::kOther;
  std::wstring message;  // error: the text after the prefix, its line end included
  std::string fact;      // fact: the text after the prefix, as UTF-8, its line end included
  std::wstring name;     // progress: the text before the first ">##<" (empty without one)
  std::wstring value;    // progress: the text after the first "Progress:"
};

// raw: one complete line as read, its line feed included. The kind is decided by the first 7
// bytes; the line is decoded up to a NUL byte. A progress line loses its last line feed and the
// character before it (the CR of CR LF).
ConverterLine ParseConverterLine(std::string_view raw);
