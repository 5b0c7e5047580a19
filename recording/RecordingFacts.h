// RecordingFacts: what the codec probe learns of a recording during its one read of it.
#pragma once

#include <cstdint>
#include <string>

struct RecordingFacts {
  std::int64_t size = -1;  // bytes of the file, -1 when it could not be read
  std::string sha256;      // 64 lower-case hex digits of the whole file; empty when unknown
  // H.265 pictures: records of the H.265 type codes whose first coded slice starts a picture, as a
  // decoder would count them from the side file.
  std::int64_t pictures = 0;
  // The walk ended at a record longer than any video frame (CTQVFileReader::kMaxRecordLength):
  // the recording is damaged there, and the side file holds only the payloads before it, so no
  // converter may take it for the whole stream.
  bool oversizedRecord = false;
};

// Whether an H.265 payload (Annex B) starts a picture: its first coded slice has
// first_slice_segment_in_pic_flag set. Looks no further than that slice's head.
bool StartsHevcPicture(const std::uint8_t* data, std::size_t size);
