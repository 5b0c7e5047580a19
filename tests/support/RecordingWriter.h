// Small TQV recordings for tests, written with the sample maker's writer (tools/samplemaker):
// frames of one codec, each with a 16-byte payload of its index and stamps 40 ms apart. Enough for
// the probe to find the codec and for a converter to be called; not a picture anyone can decode.
//
// Threads: any thread.
#pragma once

#include <filesystem>

namespace testsupport {

enum class Codec {
  kH264,  // frame type 1: the ClipRemuxer route
  kH265,  // frame type 33: the ffmpeg route
};

struct RecordingShape {
  Codec codec = Codec::kH264;
  int frames = 3;
  int version = 2;  // the head's version: 1, 2 or 3
};

// Writes the recording at path (replacing a file that is there). True when every byte reached
// the file.
bool WriteRecording(const std::filesystem::path& path, const RecordingShape& shape = {});
inline bool WriteRecording(const std::filesystem::path& path, Codec codec) {
  return WriteRecording(path, RecordingShape{codec});
}

}  // namespace testsupport
