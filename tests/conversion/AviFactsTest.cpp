// The facts of a read-back AVI as the engine reads them: ClipRemuxer's "@@[cv]=" lines and the
// line of `ClipRemuxer --verify`.
#include <gtest/gtest.h>

#include "conversion/AviFacts.h"
#include "conversion/ConverterLine.h"

namespace {

// A 64-character hex string serves as the digest in both outputs.
const std::string kHash(64, 'c');

TEST(AviFacts, FactLinesOfAConversion) {
  const ConverterLine avi =
      ParseConverterLine("@@[cv]=avi H264 320x240, 50 frames, 2.000 s, 81250 bytes\r\n");
  ASSERT_EQ(avi.kind, ConverterLine::Kind::kFact);
  AviFacts facts;
  ASSERT_TRUE(TakeAviFact(avi.fact, facts));
  ASSERT_TRUE(TakeAviFact(ParseConverterLine("@@[cv]=sha256 " + kHash + "\r\n").fact, facts));
  EXPECT_TRUE(facts.verified);
  EXPECT_EQ(facts.codec, "H264");
  EXPECT_EQ(facts.frames, 50);
  EXPECT_DOUBLE_EQ(facts.seconds, 2.0);
  EXPECT_EQ(facts.size, 81250);
  EXPECT_EQ(facts.sha256, kHash);

  AviFacts untouched;
  // Each malformed fact is rejected and leaves the facts untouched: still not verified and with no
  // digest.
  for (const char* fact : {"sha256 xyz", "avi H264 broken", "size 12", ""}) {
    EXPECT_FALSE(TakeAviFact(fact, untouched)) << fact;
  }
  EXPECT_FALSE(untouched.verified);
  EXPECT_TRUE(untouched.sha256.empty());
}

TEST(AviFacts, VerifyOutput) {
  const AviFacts sound = ParseVerifyOutput(
      "OK HEVC 1920x1080, 250 frames, 10.000 s, 1234567 bytes, sha256 " + kHash + "\n");
  EXPECT_TRUE(sound.verified);
  EXPECT_EQ(sound.codec, "HEVC");
  EXPECT_EQ(sound.frames, 250);
  EXPECT_EQ(sound.size, 1234567);
  EXPECT_EQ(sound.sha256, kHash);
  EXPECT_TRUE(sound.failure.empty());

  // The reason is everything after "FAIL ", without the newline.
  const AviFacts damaged = ParseVerifyOutput("FAIL 帧数不符(索引49帧,应为50帧)\n");
  EXPECT_FALSE(damaged.verified);
  EXPECT_EQ(damaged.failure, "帧数不符(索引49帧,应为50帧)");

  // Empty, cut-short and unrelated output all give the same failure reason and never count as
  // verified.
  for (const char* garbage : {"", "OK", "OK H264 320x240, 50 frames", "whatever\n"}) {
    const AviFacts facts = ParseVerifyOutput(garbage);
    EXPECT_FALSE(facts.verified) << garbage;
    EXPECT_EQ(facts.failure, "无法读取校验结果") << garbage;
  }
}

}  // namespace
