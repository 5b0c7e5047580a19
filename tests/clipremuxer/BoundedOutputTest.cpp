// Inputs that would make the converter hold or write far more than the recording: a record longer
// than any video frame, stamps faster than any camera, and gaps that would fill the AVI with empty
// chunks. Each is refused or bounded, and the output stays near the recording's size.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipremuxer/FrameRateEstimator.h"
#include "clipremuxer/FrameTimeline.h"
#include "recording/TQVFileReader.h"
#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

using clipremuxer::CFrameRateEstimator;
using clipremuxer::CFrameTimeline;
using clipremuxer::TimedFrame;

std::vector<std::uint64_t> Evenly(double stepMs, int count) {
  std::vector<std::uint64_t> stamps;
  for (int i = 0; i < count; ++i) stamps.push_back(static_cast<std::uint64_t>(i * stepMs + 0.5));
  return stamps;
}

TEST(FrameRateCeiling, StampsFasterThanCamerasRecordFallBackToTheSteadyRate) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> stamps;
    int num, den;
    bool fromStamps;
  };
  const Case cases[] = {
      {"120 fps as 8 and 9 ms", Evenly(1000.0 / 120, 64), 120, 1, true},
      {"100 fps", Evenly(10, 64), 100, 1, true},
      {"125 fps", Evenly(8, 64), 25, 1, false},
      {"144 fps", Evenly(1000.0 / 144, 64), 25, 1, false},
      {"500 fps", Evenly(2, 64), 25, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rate = CFrameRateEstimator::Estimate(c.stamps);
    EXPECT_EQ(rate.rate.num, c.num);
    EXPECT_EQ(rate.rate.den, c.den);
    EXPECT_EQ(rate.fromStamps, c.fromStamps);
  }
}

// The empty chunks of all gaps together stay within ten per frame released so far (and one gap's
// cap), however many gaps there are; each gap keeps its own cap as well.
TEST(FillerBudget, GapsTogetherGetAtMostTenEmptyChunksPerFrame) {
  std::vector<std::int64_t> indices;
  CFrameTimeline timeline(40.0, 250, [&](TimedFrame&&, std::int64_t index) {
    indices.push_back(index);
    return true;
  });
  timeline.SetMaxDropsPerFrame(10);
  // Two frames 40 ms apart, then a 10 s jump, over and over: 249 frames missing at every jump.
  std::uint64_t stamp = 0;
  for (int i = 0; i < 1000; ++i) {
    TimedFrame frame;
    frame.stamp = stamp;
    ASSERT_TRUE(timeline.Push(std::move(frame)));
    stamp += i % 2 == 0 ? 40 : 10000;
  }
  ASSERT_TRUE(timeline.Drain());
  EXPECT_EQ(timeline.GetReleased(), 1000);
  EXPECT_LE(timeline.GetDropped(), 10 * 1000 + 250);
  // The budget is used, not left idle: close to the bound.
  EXPECT_GE(timeline.GetDropped(), 9 * 1000);
  ASSERT_EQ(indices.size(), 1000u);
  EXPECT_EQ(indices.back(), 999 + timeline.GetDropped());
  for (std::size_t i = 1; i < indices.size(); ++i) ASSERT_LT(indices[i - 1], indices[i]);
}

class BoundedOutput : public RemuxTest {
 protected:
  // A recording of one H.264 key picture and count - 1 tiny P slices, the stamps from stamp(i).
  template <typename StampOf>
  std::string JumpingStamps(int count, StampOf stampOf) {
    const auto key = SplitH264(Encode(kH264Args, 1));
    EXPECT_EQ(key.size(), 1u);
    const std::vector<std::uint8_t> slice = {0, 0, 1, 0x41, 0x9A};
    CTqvWriter writer;
    const std::string path = Path("jumping.tqv");
    EXPECT_TRUE(writer.Open(path, 2));
    for (int i = 0; i < count; ++i) {
      const auto& payload = i == 0 ? key.front() : slice;
      EXPECT_TRUE(writer.WriteFrame(i == 0 ? 1 : 2, stampOf(i), payload.data(), payload.size()));
    }
    EXPECT_TRUE(writer.Close());
    return path;
  }
};

// Stamps 2 ms apart with a 10 s jump after every second frame: no camera records at 500 fps, so
// the rate falls back to 25 fps and no gap is filled; the AVI stays near the recording's size.
TEST_F(BoundedOutput, JumpingStampsGiveAnAviNearTheRecordingsSize) {
  constexpr int kFrames = 14000;
  const std::string recording = JumpingStamps(kFrames, [](int i) {
    return static_cast<std::uint64_t>(i / 2) * 10002 + static_cast<std::uint64_t>(i % 2) * 2;
  });
  const std::string out = Path("out.avi");
  const RunResult run = RunRemuxer(recording, out);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find(" 25/1 fps (assumed), 14000 frames written, 0 skipped, 0 dropped"),
            std::string::npos)
      << run.out;
  EXPECT_LE(std::filesystem::file_size(out), 10 * std::filesystem::file_size(recording));
  const auto probe = Probe(out);
  EXPECT_EQ(probe.at("r_frame_rate"), "25/1");
  EXPECT_EQ(probe.at("packets"), std::to_string(kFrames));
}

// Stamps 40 ms apart with a 10 s jump after every second frame: each jump alone is within the
// per-gap cap, but together they may add at most ten empty chunks per frame.
TEST_F(BoundedOutput, ManyGapsAddAtMostTenEmptyChunksPerFrame) {
  constexpr int kFrames = 14000;
  const std::string recording = JumpingStamps(kFrames, [](int i) {
    return static_cast<std::uint64_t>(i / 2) * 10040 + static_cast<std::uint64_t>(i % 2) * 40;
  });
  const std::string out = Path("out.avi");
  const RunResult run = RunRemuxer(recording, out);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const auto probe = Probe(out);
  EXPECT_EQ(probe.at("r_frame_rate"), "25/1");
  EXPECT_EQ(probe.at("packets"), std::to_string(kFrames));
  const long long entries = std::stoll(probe.at("nb_frames"));
  EXPECT_GT(entries, kFrames);
  EXPECT_LE(entries, 11LL * kFrames + 250);
}

// A record that claims more than 256 MiB is no video frame: the conversion fails with that reason
// before anything of its size is read, and no output is left.
TEST_F(BoundedOutput, RecordLongerThanAnyFrameIsDamage) {
  const auto payloads = SplitMjpeg(Encode(kMjpegArgs, 3));
  const std::string recording = Path("huge.tqv");
  CTqvWriter writer;
  ASSERT_TRUE(writer.Open(recording, 2));
  for (const auto& payload : payloads)
    ASSERT_TRUE(writer.WriteFrame(1, 0, payload.data(), payload.size()));
  const std::int32_t claimed = CTQVFileReader::kMaxRecordLength + 1;
  ASSERT_TRUE(writer.WriteFrameHead(1, 0, claimed));
  ASSERT_TRUE(writer.Close());
  // The claimed bytes are there, as a hole: the record is whole, only too long.
  const auto size = std::filesystem::file_size(recording);
  std::filesystem::resize_file(recording, size + static_cast<std::uintmax_t>(claimed));

  const RunResult run = RunRemuxer(recording, Path("out.avi"));
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = ProtocolLines(run.out);
  ASSERT_FALSE(lines.empty()) << run.out;
  EXPECT_EQ(lines.back(), "@@[cv]-录像文件已损坏(记录长度超过256 MiB): huge.tqv\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"huge.tqv"}) << "no partial or temporary file";
}

}  // namespace
}  // namespace remuxtest
