// A record longer than any video frame (more than CTQVFileReader::kMaxRecordLength bytes) is
// damage: the reader ends the stream there without allocating anything for it and says why, and the
// probe reports it, so that no route hands such a recording's side file to a converter.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/file_read.h"
#include "kernel/text_conv.h"
#include "recording/ProbeTarget.h"
#include "recording/RecordingFacts.h"
#include "recording/Sha256.h"
#include "recording/TQVFileReader.h"
#include "tests/recording/TempDir.h"
#include "tools/samplemaker/TqvWriter.h"

namespace {

class OversizedRecord : public TempDirTest {
 protected:
  // Two H.265 records, then a head claiming claimed bytes; the file is extended by hole bytes so
  // that it holds holeBytes more after that head.
  std::string Write(const std::string& name, std::int32_t claimed, std::int64_t holeBytes) {
    const std::string path = Path(name);
    CTqvWriter writer;
    EXPECT_TRUE(writer.Open(path, 2));
    EXPECT_TRUE(writer.WriteFrame(32, 0, "\0\0\1\x40\1", 5));
    EXPECT_TRUE(writer.WriteFrame(33, 40, "\0\0\1\x26\1", 5));
    EXPECT_TRUE(writer.WriteFrameHead(33, 80, claimed));
    EXPECT_TRUE(writer.Close());
    std::filesystem::resize_file(
        path, std::filesystem::file_size(path) + static_cast<std::uintmax_t>(holeBytes));
    return path;
  }
};

TEST_F(OversizedRecord, TheReaderEndsTheStreamAndSaysWhy) {
  constexpr std::int32_t kMax = CTQVFileReader::kMaxRecordLength;
  struct Case {
    const char* name;
    std::int32_t claimed;
    std::int64_t hole;
    bool oversized;
  };
  const Case cases[] = {
      // The file cannot supply the bytes: a broken record as before, whatever its length.
      {"short.tqv", kMax, 10, false},
      {"shortbig.tqv", INT32_MAX, 10, false},
      // The file holds the bytes, but no frame is that long.
      {"over.tqv", kMax + 1, std::int64_t{kMax} + 1, true},
      {"twogib.tqv", INT32_MAX, INT32_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.claimed, c.hole);
    CTQVFileReader reader;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(reader.OpenTQVFile(path.c_str()));
    testing::internal::GetCapturedStdout();
    std::int32_t type = 0, length = 0;
    std::uint64_t stamp = 0;
    std::uint8_t* payload = nullptr;
    int frames = 0;
    while (reader.ReadFrame(type, stamp, length, payload)) {
      delete[] payload;
      ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(reader.HitOversizedRecord(), c.oversized);
    reader.CloseTQVFile();
  }
}

TEST_F(OversizedRecord, TheProbeReportsItAndStillFingerprintsTheWholeFile) {
  const std::string path =
      Write("cam.tqv", CTQVFileReader::kMaxRecordLength + 1, CTQVFileReader::kMaxRecordLength + 1);
  CProbeTarget dialog;
  RecordingFacts facts;
  bool written = false;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool h265 = CProbeTarget::IsTqvH265(&dialog, kernel::NarrowToWide(path), &written, &facts);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(h265);
  EXPECT_TRUE(facts.oversizedRecord);
  // The side file holds what came before the record, as for any record that ends the walk.
  EXPECT_EQ(ReadBytes(path + ".h265"), std::string("\0\0\1\x40\1\0\0\1\x26\1", 10));
  const int fd = kernel::OpenForReading(path);
  ASSERT_GE(fd, 0);
  std::int64_t size = 0;
  const std::string digest = Sha256OfFd(fd, &size);
  kernel::CloseReadFile(fd);
  EXPECT_EQ(facts.sha256, digest);
  EXPECT_EQ(facts.size, size);

  // A sound recording reports no such record.
  RecordingFacts sound;
  testing::internal::CaptureStdout();
  CProbeTarget::IsTqvH265(&dialog, kernel::NarrowToWide(Write("ok.tqv", 5, 5)), nullptr, &sound);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(sound.oversizedRecord);
}

}  // namespace
