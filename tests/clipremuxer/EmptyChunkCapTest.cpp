// The empty chunks that stand for dropped frames: ClipRemuxer writes at most 10 seconds' worth of
// them for one gap, counted in frames of the recording's own rate.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

class EmptyChunkCap : public RemuxTest {};

TEST_F(EmptyChunkCap, OneGapGetsAtMostTenSecondsOfEmptyChunksAtTheRecordingsRate) {
  struct Case {
    std::uint64_t stepMs;  // the recording's frame spacing
    std::uint64_t gapMs;   // the stamp distance across the gap
    int dropped;           // the empty chunks written for it
    const char* rate;
  };
  const Case cases[] = {
      {40, 60000, 250, "25/1"},   // 1499 frames missing, 10 s at 25 fps kept
      {100, 60000, 100, "10/1"},  // 599 missing, 10 s at 10 fps
      {40, 5000, 124, "25/1"},    // under the cap: every missing frame
      {40, 10040, 250, "25/1"},   // 250 missing: exactly the cap
  };
  const auto payloads = SplitMjpeg(Encode(kMjpegArgs, 30));
  ASSERT_EQ(payloads.size(), 30u);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stepMs) + " ms, gap " + std::to_string(c.gapMs) + " ms");
    // 20 frames, the gap, 10 frames.
    std::vector<TqvFrame> frames = Frames(payloads, c.stepMs);
    for (std::size_t i = 20; i < frames.size(); ++i) frames[i].stamp += c.gapMs - c.stepMs;
    const std::string recording = Path("gap.tqv");
    ASSERT_TRUE(WriteTqvFile(recording, 2, frames));
    const RunResult run = RunRemuxer(recording, Path("out.avi"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(
        run.out.find("30 frames written, 0 skipped, " + std::to_string(c.dropped) + " dropped"),
        std::string::npos)
        << run.out;
    const auto probe = Probe(Path("out.avi"));
    EXPECT_EQ(probe.at("r_frame_rate"), c.rate);
    EXPECT_EQ(probe.at("packets"), "30");
    EXPECT_EQ(probe.at("nb_frames"), std::to_string(30 + c.dropped));
  }
}

}  // namespace
}  // namespace remuxtest
