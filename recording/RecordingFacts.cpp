#include "recording/RecordingFacts.h"

bool StartsHevcPicture(const std::uint8_t* data, std::size_t size) {
  // Walk the start codes (00 00 01) up to the first NAL unit of a coded slice (types 0 to 31).
  for (std::size_t i = 0; i + 5 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const std::uint8_t* nal = data + i + 3;
    const int type = (nal[0] >> 1) & 0x3F;
    if (type < 32) return (nal[2] & 0x80) != 0;
    i += 2;
  }
  return false;
}
