// The H.264 stream the benchmarks build their recordings from: 20 seconds of 720p test pattern at
// about 16 Mbit/s (Annex B), encoded once by the installed ffmpeg and repeated up to the size
// wanted.
#pragma once

#include <string>
#include <vector>

// The ffmpeg command line that writes that stream to path.
inline std::vector<std::string> BaseStreamEncoderArgs(const std::string& path) {
  return {"ffmpeg",
          "-nostdin",
          "-y",
          "-f",
          "lavfi",
          "-i",
          "testsrc2=size=1280x720:rate=25",
          "-frames:v",
          "500",
          "-c:v",
          "libx264",
          "-preset",
          "ultrafast",
          "-g",
          "50",
          "-b:v",
          "16M",
          "-bsf:v",
          "h264_mp4toannexb",
          "-f",
          "h264",
          path};
}
