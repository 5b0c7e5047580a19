/*
 * Splits pipe bytes into lines ending in a line feed, carrying an unfinished tail across Feed
 * calls and discarding lines over kMaxLine.
 */
#include "conversion/LineAssembler.h"

#include <cstring>

std::size_t CLineAssembler::Feed(const char* data, std::size_t size, const LineSink& onLine) {
  std::size_t lines = 0;
  while (size > 0) {
    const auto* lf = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - data) + 1 : size;
    if (!m_bOverlong) {
      // Once a line passes kMaxLine, its bytes are skipped until its line feed; a 70 KiB line
      // produces no callback but is still counted.
      if (m_line.size() + take > kMaxLine) {
        m_bOverlong = true;
        m_line.clear();
      } else {
        m_line.append(data, take);
      }
    }
    if (lf != nullptr) {
      if (!m_bOverlong) onLine(m_line);
      m_line.clear();
      m_bOverlong = false;
      ++lines;
    }
    data += take;
    size -= take;
  }
  return lines;
}

void CLineAssembler::DropPartial() {
  m_line.clear();
  m_bOverlong = false;
}
