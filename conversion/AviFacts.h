// AviFacts: what the companion converter found when it read an AVI back, as the engine learns it:
// from the "@@[cv]=" lines of a conversion, or from the one line of `ClipRemuxer --verify`.
//
//   "@@[cv]=avi H264 320x240, 50 frames, 2.000 s, 81250 bytes"   the read-back's description
//   "@@[cv]=sha256 <64 hex digits>"                             the AVI's SHA-256
//   "OK <description>, sha256 <64 hex digits>"                   --verify: a sound file
//   "FAIL <reason>"                                             --verify: any other
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct AviFacts {
  bool verified = false;  // a description was read (the file was found sound)
  std::string codec;
  std::int64_t frames = -1;
  double seconds = -1;
  std::int64_t size = -1;
  std::string sha256;   // empty: not known
  std::string failure;  // --verify's reason for a file that is not sound
};

// Takes one fact (the text after "@@[cv]=", without its line end) into facts. False for a fact
// it does not know.
bool TakeAviFact(std::string_view fact, AviFacts& facts);

// Reads the output of `ClipRemuxer --verify`. An output that is neither form gives a failure that
// says so.
AviFacts ParseVerifyOutput(std::string_view output);
