// CLineAssembler: cuts the bytes of the converter pipe, as they arrive in pieces of any size, into
// lines (every byte up to and including a line feed).
//
// A line of up to kMaxLine bytes, its line feed included, is handed out whole; a longer one is
// dropped but still counted as a line. Bytes after the last line feed wait for the rest of their
// line; DropPartial forgets them, for when the converter that wrote them has ended.
//
// One thread at a time (the output reader's).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CLineAssembler {
 public:
  static constexpr std::size_t kMaxLine = 64 * 1024;
  using LineSink = std::function<void(std::string_view line)>;

  // Takes size bytes; calls onLine for each complete line that fits, in order. Answers the number
  // of line feeds seen (dropped overlong lines included).
  std::size_t Feed(const char* data, std::size_t size, const LineSink& onLine);

  // Forgets the bytes after the last line feed.
  void DropPartial();
  // Whether bytes after the last line feed are waiting.
  bool HasPartial() const { return !m_line.empty() || m_bOverlong; }

 private:
  std::string m_line;        // the line being assembled
  bool m_bOverlong = false;  // it has outgrown kMaxLine and is being dropped
};
