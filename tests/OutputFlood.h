// A flood of converter output that the tool has no use for: whole lines of other text, given to
// write in blocks of up to 64 KiB, total bytes in all (rounded down to whole lines). Stand-in
// converters use it to keep the output reader busy.
#pragma once

#include <cstddef>
#include <string>

template <typename Write>
void WriteOutputFlood(std::size_t total, Write&& write) {
  const std::string other = "Converting frame, nothing to report here at all.\r\n";
  std::string block;
  while (block.size() + other.size() <= 65536) block += other;
  std::size_t written = 0;
  while (written + block.size() <= total) {
    write(block);
    written += block.size();
  }
  while (written + other.size() <= total) {
    write(other);
    written += other.size();
  }
}
