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
  // The file's size when the probe looked it up, before its walk began (-1: not known). A size
  // that differs later (size above, or the file's size after a conversion) tells a recording that
  // was still being written.
  std::int64_t startSize = -1;
  // Bytes the walk took whole: the file head, and the head and payload of every record it took.
  // With frameHead (the bytes of one record head: 12 or 16, 0 when no walk ran) it tells a walk
  // that ended early: more than one record head's worth of the file left after it means records
  // were lost to damage (a broken or zero-length record in mid-file).
  std::int64_t consumed = 0;
  std::int64_t frameHead = 0;
};

// Whether the walk that gave facts left more than one record head's worth of the file (as large as
// it was when the probe began) unread: records were lost to damage. False when no walk ran.
bool LostRecords(const RecordingFacts& facts);

// Whether an H.265 payload (Annex B) starts a picture: its first coded slice has
// first_slice_segment_in_pic_flag set. Looks no further than that slice's head.
bool StartsHevcPicture(const std::uint8_t* data, std::size_t size);
