// CAviVerifier: checks an AVI file from its headers and indexes alone, without reading a picture.
//
// It walks the RIFF chunks of the file (the first part "RIFF AVI " and any OpenDML parts
// "RIFF AVIX" after it) and checks that:
//  - the parts follow each other to the file's end, each within the file (a cut file fails);
//  - the header list comes before the data, and the headers stand only inside it: a main header
//    (56 bytes or more) whose stream count is the number of stream lists, and exactly one stream,
//    a video stream, with a stream header (48 bytes or more, even) and a video format (the
//    bitmap header, then codec data that the codec's decoder can take: for H.264, H.265 and
//    MPEG-4 Part 2 a configuration record or units after start codes);
//  - every list is at least its own name long, and every chunk of a list lies within it;
//  - every part holds its "movi" list;
//  - the index is there and sound: the OpenDML indexes (the super index in the stream header and
//    the standard index of every part) when the file has them, else "idx1"; every entry points
//    into a "movi" list, within the file, and the chunk heads of up to kSampledChunks entries,
//    spread over the file, name the video stream and the entry's size;
//  - the stream's length in its header equals the index's entry count, and, when expected is
//    given, so does that number.
// Every length field is checked against the bytes that remain before it is trusted.
//
// Threads: any thread; one call, no state.
#pragma once

#include <cstdint>
#include <string>

namespace clipremuxer {

struct AviCheck {
  bool sound = false;
  std::string reason;  // why it is not sound (short, UTF-8); empty when sound
  std::string codec;   // the stream's FourCC, e.g. "H264"
  int width = 0;
  int height = 0;
  std::int64_t frames = 0;  // index entries of the video stream (empty chunks included)
  double seconds = 0;       // frames times the stream's frame duration
  std::int64_t size = 0;    // bytes of the file
  bool openDml = false;     // the file has OpenDML parts or indexes
};

class CAviVerifier {
 public:
  static constexpr int kSampledChunks = 256;

  // Checks the AVI open on fd (readable by position, kernel/file_read.h). expectedFrames < 0: no
  // frame count expected.
  static AviCheck Verify(int fd, std::int64_t expectedFrames = -1);

  // The one line of `ClipRemuxer --verify`: "H264 1280x720, 250 frames, 10.000 s, 123456 bytes"
  // for a sound file, the reason otherwise.
  static std::string Describe(const AviCheck& check);
};

}  // namespace clipremuxer
