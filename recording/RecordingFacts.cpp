#include "recording/RecordingFacts.h"

#include <cstring>

bool StartsHevcPicture(const std::uint8_t* data, std::size_t size) {
  // Walk the start codes (00 00 01) up to the first NAL unit of a coded slice (types 0 to 31).
  // The search goes from one 01 byte to the next with memchr, so that a long payload without a
  // start code (a large SEI, filler) is crossed at memory speed rather than byte by byte.
  if (size < 6) return false;
  std::size_t i = 2;  // the position of the 01 byte; its NAL header follows
  while (i + 3 < size) {
    const void* found = std::memchr(data + i, 1, size - 3 - i);
    if (found == nullptr) return false;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
    if (data[i - 1] == 0 && data[i - 2] == 0) {
      const std::uint8_t* nal = data + i + 1;
      const int type = (nal[0] >> 1) & 0x3F;
      if (type < 32) return (nal[2] & 0x80) != 0;
    }
    ++i;
  }
  return false;
}

bool LostRecords(const RecordingFacts& facts) {
  // A proper end (the end of the file, a closing zero-length record) leaves at most one record
  // head unread.
  return facts.frameHead > 0 && facts.startSize >= 0 &&
         facts.startSize - facts.consumed > facts.frameHead;
}
