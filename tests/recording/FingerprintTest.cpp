// The recording's fingerprint and picture count, taken by the codec probe during its one read:
// the SHA-256 must be that of the whole file as `sha256sum` computes it, whatever ends the walk.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/text_conv.h"
#include "recording/BackgroundSha256.h"
#include "recording/ProbeTarget.h"
#include "recording/RecordingFacts.h"
#include "recording/Sha256.h"
#include "tests/recording/TempDir.h"
#include "tools/samplemaker/TqvWriter.h"

namespace {

// The digest `sha256sum` prints for path.
std::string Sha256sum(const std::string& path) {
  std::string out;
  FILE* p = ::popen(("sha256sum '" + path + "'").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  ::pclose(p);
  return out.substr(0, out.find(' '));
}

class FingerprintTest : public TempDirTest {
 protected:
  RecordingFacts Probe(const std::string& path, bool* verdict = nullptr) {
    RecordingFacts facts;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool h265 =
        CProbeTarget::IsTqvH265(&m_dialog, kernel::NarrowToWide(path), nullptr, &facts);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    if (verdict != nullptr) *verdict = h265;
    return facts;
  }
  CProbeTarget m_dialog;
};

TEST(Sha256, KnownDigestsAndPiecesAcrossTheHashingThread) {
  kernel::Sha256 abc;
  abc.Update("abc", 3);
  EXPECT_EQ(abc.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  kernel::Sha256 empty;
  EXPECT_EQ(empty.HexDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  // More than the background hasher's pieces hold at once, fed in odd sizes that straddle them.
  std::vector<std::uint8_t> data((CBackgroundSha256::kPieces + 2) * CBackgroundSha256::kPieceSize +
                                 12345);
  std::uint32_t seed = 7;
  for (auto& b : data) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  kernel::Sha256 direct;
  direct.Update(data.data(), data.size());
  CBackgroundSha256 background;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 1000003);
    background.Update(data.data() + at, n);
    at += n;
  }
  EXPECT_EQ(background.HexDigest(), direct.HexDigest());
}

TEST_F(FingerprintTest, TheProbesDigestIsThatOfTheWholeFile) {
  const std::vector<std::uint8_t> big(3 << 20, 0x5A);
  struct Case {
    const char* name;
    int version;
    std::vector<TqvFrame> frames;
    std::string tail;  // raw bytes after the records
  };
  const Case cases[] = {
      {"plain.tqv", 2, {{1, 0, {0, 0, 1, 0x65, 1}}, {2, 40, big}}, ""},
      {"v1.tqv", 1, {{1, 0, {1, 2, 3}}}, ""},
      // The walk ends at a zero-length record and at a record cut short; the rest is hashed too.
      {"zero.tqv", 3, {{1, 0, {1, 2, 3}}, {1, 40, {}}}, "bytes after the end record"},
      {"cut.tqv", 2, {{1, 0, {1, 2, 3}}}, std::string("\x01\x00\x00\x00", 4) + "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    ASSERT_TRUE(WriteTqvFile(path, c.version, c.frames));
    if (!c.tail.empty()) {
      FILE* f = std::fopen(path.c_str(), "ab");
      std::fwrite(c.tail.data(), 1, c.tail.size(), f);
      std::fclose(f);
    }
    const RecordingFacts facts = Probe(path);
    EXPECT_EQ(facts.sha256, Sha256sum(path));
    EXPECT_EQ(facts.size, static_cast<std::int64_t>(ReadBytes(path).size()));
  }
  // A file that is no recording still has its fingerprint taken.
  WriteBytes(Path("text.tqv"), "not a recording at all");
  const RecordingFacts text = Probe(Path("text.tqv"));
  EXPECT_EQ(text.sha256, Sha256sum(Path("text.tqv")));
  EXPECT_EQ(text.size, 22);
  EXPECT_TRUE(Probe(Path("missing.tqv")).sha256.empty());
}

TEST_F(FingerprintTest, SamplesAndTheirPictures) {
  for (const char* name : {"h264_v1.tqv", "h265_v2.tqv", "h265_v3.tqv"}) {
    SCOPED_TRACE(name);
    const std::string sample = std::string(RECMORPH_SAMPLE_DIR) + "/" + name;
    const std::string copy = Path(name);
    WriteBytes(copy, ReadBytes(sample));
    bool h265 = false;
    const RecordingFacts facts = Probe(copy, &h265);
    EXPECT_EQ(facts.sha256, Sha256sum(copy));
    EXPECT_EQ(facts.pictures, h265 ? 50 : 0);
  }
}

TEST(HevcPictures, FirstSliceOfAPictureOnly) {
  // VPS, then a slice with first_slice_segment_in_pic_flag set; then one without it.
  const std::uint8_t first[] = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0, 0, 1, 0x26, 0x01, 0xAF, 0x00};
  const std::uint8_t second[] = {0, 0, 1, 0x02, 0x01, 0x2F, 0x00, 0x00};
  const std::uint8_t headersOnly[] = {0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0xFF};
  EXPECT_TRUE(StartsHevcPicture(first, sizeof first));
  EXPECT_FALSE(StartsHevcPicture(second, sizeof second));
  EXPECT_FALSE(StartsHevcPicture(headersOnly, sizeof headersOnly));
  EXPECT_FALSE(StartsHevcPicture(first, 3));
}

}  // namespace
