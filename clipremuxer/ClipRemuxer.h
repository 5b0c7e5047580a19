// CClipRemuxer: converts one TQV recording into an AVI file without re-encoding.
//
// It walks the recording once, front to back, with CTQVFileReader. Each payload is classified by
// its own bytes; the first payload that a codec can start from fixes the codec, and from then on
// only video frames of that codec reach the AVI. Everything else (audio, junk, frames before the
// first key frame) is skipped and counted. The first frames are held back until the frame rate
// is known from their stamps; after that each frame goes to the file as it is read, so memory
// stays bounded whatever the recording's size.
//
// Inputs that would hold or write far more than the recording are refused or bounded: a record
// longer than any video frame (CTQVFileReader::kMaxRecordLength) is damage; stamps faster than
// 120 frames a second are not taken as timing; the empty chunks for gaps are bounded per gap and
// in total. Memory then stays within a few large payloads whatever the input.
//
// Before the AVI is renamed into place it is read back: its headers and indexes are checked
// (CAviVerifier) against the frames written, and its SHA-256 is taken. Both go to the tool as
// "@@[cv]=" lines before the final progress report; a file that fails the check is an error.
//
// Progress, errors and a closing summary go out through the protocol writer; a failed run leaves
// no output behind, and an earlier file of the output's name stays as it was.
//
// Threads: one thread; one conversion per object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clipremuxer/FrameTimeline.h"
#include "clipremuxer/PayloadClassifier.h"
#include "clipremuxer/ProtocolWriter.h"

class CBackgroundSha256;
class CTQVFileReader;

namespace clipremuxer {

class CAviWriter;
class COutputFile;

struct RemuxCounts {
  std::int64_t written = 0;  // video frames in the AVI
  std::int64_t skipped = 0;  // payloads left out (not video of the stream's codec, or before its
                             // first key frame)
  std::int64_t dropped = 0;  // frames the recorder dropped, written as empty chunks
  std::int64_t keys = 0;     // key frames among the written ones
};

struct RemuxOptions {
  bool verify = true;  // read the AVI's headers and indexes back before it goes into place
  bool hash = true;    // take the AVI's SHA-256 before it goes into place
  // Take the recording's SHA-256 from the bytes the conversion reads (on a thread of its own, so
  // the recording is still read once) and report it as the fact "recording_sha256" before the
  // AVI's facts.
  bool hashRecording = false;
};

class CClipRemuxer {
 public:
  // Frames held back for the frame-rate estimate, and the byte limit on them.
  static constexpr std::size_t kEstimateFrames = 64;
  static constexpr std::size_t kEstimateBytes = 16u << 20;
  // A gap of stamps is filled with at most this many seconds of empty chunks, and all gaps
  // together with at most this many empty chunks per frame of the recording (plus one gap's).
  static constexpr int kMaxDropSeconds = 10;
  static constexpr int kMaxDropsPerFrame = 10;

  explicit CClipRemuxer(CProtocolWriter& protocol, RemuxOptions options = {});
  ~CClipRemuxer();

  // Converts recording into output. Answers 0 on success (after "Progress:100") and 1 on any
  // failure (after its error line).
  int Run(const std::string& recording, const std::string& output);

  const RemuxCounts& GetCounts() const { return m_counts; }

 private:
  int Fail(const std::string& message, const std::string& fileName);
  int FailWrite();
  // Classifies one payload, fixing the codec when none is fixed yet. May replace data (a record
  // of parameter sets held from before is put in front of its frame).
  bool TakePayload(std::unique_ptr<std::uint8_t[]>& data, std::size_t& size, PayloadInfo& info);
  // Estimates the rate, writes the AVI head and sends the frames held back so far.
  int StartWriting();
  bool WriteTimedFrame(TimedFrame&& frame, std::int64_t index);

  // Reads the finished temporary file back (options permitting); 0, or the failure's code.
  int ReadBack();
  // The recording's digest, once the reader has handed over the rest of the file; 0, or the
  // failure's code.
  int ReportRecordingDigest(CTQVFileReader& reader);

  CProtocolWriter& m_protocol;
  const RemuxOptions m_options;
  std::string m_strRecordingName;
  std::string m_strOutputName;
  std::vector<std::unique_ptr<CPayloadClassifier>> m_candidates;
  CPayloadClassifier* m_pCodec = nullptr;
  std::vector<std::uint8_t> m_heldHeaders;         // headers-only records waiting for their frame
  const CPayloadClassifier* m_pHeldFor = nullptr;  // the codec whose headers they are
  bool m_bSawVideo = false;  // a frame of some codec, but not one to start from
  bool m_bSawCoded = false;  // a payload that looks like coded data of any kind
  std::vector<TimedFrame> m_pending;
  std::size_t m_nPendingBytes = 0;
  std::unique_ptr<COutputFile> m_pFile;
  std::unique_ptr<CAviWriter> m_pWriter;
  std::unique_ptr<CFrameTimeline> m_pTimeline;
  std::string m_strSetup;  // codec, size and rate, for the summary
  RemuxCounts m_counts;
  std::unique_ptr<CBackgroundSha256> m_pRecordingHash;  // with options.hashRecording
};

}  // namespace clipremuxer
