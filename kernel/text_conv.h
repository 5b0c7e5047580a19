// Text conversion between the wide text of the user interface and the conversion engine
// (wchar_t, std::wstring) and the narrow text of file paths and converter output.
//
// The narrow encoding is UTF-8 on every backend: on Windows the programs' manifest makes UTF-8
// the process's code page, so narrow text is what the C run-time and the "A" calls take there.
// Wide text is UTF-32 on POSIX and UTF-16 on Windows. The functions are pure and may be called
// from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kernel {

// Undecodable bytes. A name on disk need not be valid UTF-8 (a recording copied from an archive
// made under another code page keeps, say, its GBK bytes). NarrowToWide carries each byte that
// is not part of a valid UTF-8 sequence as the value U+DC00 + byte (U+DC80 to U+DCFF, values no
// valid UTF-8 text decodes to), and WideToNarrow turns each such value back into its byte. So
// narrow text survives the round trip to wide text and back byte for byte, and two names that
// differ only in undecodable bytes stay different. DisplayText shows those values as U+FFFD.

// Encodes wide text as UTF-8, each value U+DC80 to U+DCFF as the byte it stands for. Answers
// nothing when the text holds another value that is not a Unicode scalar value (a lone surrogate,
// or a value above U+10FFFF); the caller decides what a failed conversion means.
std::optional<std::string> WideToNarrow(std::wstring_view wide);

// Encodes wide text as UTF-8 for display: each value that has no UTF-8 form, and each carried
// undecodable byte, becomes U+FFFD, so the rest of the text is still shown.
std::string WideToNarrowLossy(std::wstring_view wide);

// Decodes UTF-8 into wide text. Each byte that is not part of a valid UTF-8 sequence (a stray
// continuation byte, an overlong form, a cut-off sequence, an encoded surrogate) becomes the value
// U+DC00 + byte, so that WideToNarrow gives the exact bytes back.
std::wstring NarrowToWide(std::string_view narrow);

// The text as a person should see it: each carried undecodable byte, and each other value that is
// no Unicode scalar value, becomes U+FFFD.
std::wstring DisplayText(std::wstring_view wide);

}  // namespace kernel
