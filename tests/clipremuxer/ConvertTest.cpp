// End to end: the real converter on sample and hand-made recordings, each AVI checked with
// ffprobe (codec, size, frames, key frames, rate) and decoded by ffmpeg without an error, the
// protocol checked line by line, and nothing but the AVI left behind.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

using Payloads = std::vector<std::vector<std::uint8_t>>;

const std::vector<std::string> kH264BFrames = {
    "-c:v", "libx264", "-g", "25", "-bf", "2", "-bsf:v", "h264_mp4toannexb", "-f", "h264"};
const std::vector<std::string> kHevc = {"-c:v",         "libx265",        "-g", "25",
                                        "-x265-params", "log-level=none", "-f", "hevc"};
const std::vector<std::string> kMpeg4 = {"-c:v", "mpeg4", "-g", "25", "-f", "m4v"};

Payloads H264(int frames = 50) {
  return SplitH264(Encode(kH264Args, frames));
}

// Every H.264 unit behind a 4-byte length instead of a start code.
std::vector<std::uint8_t> ToLengthPrefixed(const std::vector<std::uint8_t>& annexB) {
  std::vector<std::size_t> starts;  // offsets of unit headers
  for (std::size_t i = 0; i + 3 <= annexB.size(); ++i) {
    if (annexB[i] == 0 && annexB[i + 1] == 0 && annexB[i + 2] == 1) starts.push_back(i + 3);
  }
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : annexB.size();
    while (k + 1 < starts.size() && end > starts[k] && annexB[end - 1] == 0) --end;
    const std::size_t length = end - starts[k];
    out.insert(out.end(),
               {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), annexB.begin() + static_cast<std::ptrdiff_t>(starts[k]),
               annexB.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return out;
}

struct Expect {
  std::string codec;
  int frames;
  int keys;
  std::string rate;
  int skipped = 0;
};

class Convert : public RemuxTest {
 protected:
  // Converts recording into out.avi beside it and checks everything about the result.
  void Check(const std::string& recording, const Expect& expect, const std::string& name) {
    const std::string output = Path("out.avi");
    const std::string before = ReadFile(recording);
    const RunResult run = RunRemuxer(recording, output);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const std::vector<std::string> lines = ProtocolLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "@@[cv]+" + name + ">##<Progress:100\r\n");
    int last = -1;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string prefix = "@@[cv]+" + name + ">##<Progress:";
      ASSERT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
      ASSERT_EQ(lines[i].substr(lines[i].size() - 2), "\r\n");
      const int value = std::stoi(lines[i].substr(prefix.size()));
      EXPECT_GT(value, last) << "progress only when it changes, and never back";
      EXPECT_LT(value, 100);
      last = value;
    }
    EXPECT_NE(run.out.find(" " + std::to_string(expect.skipped) + " skipped,"), std::string::npos)
        << run.out;

    const auto probe = Probe(output);
    EXPECT_EQ(probe.at("codec_name"), expect.codec);
    EXPECT_EQ(probe.at("width"), "320");
    EXPECT_EQ(probe.at("height"), "240");
    EXPECT_EQ(probe.at("nb_read_frames"), std::to_string(expect.frames));
    EXPECT_EQ(probe.at("keys"), std::to_string(expect.keys));
    EXPECT_EQ(probe.at("r_frame_rate"), expect.rate);
    EXPECT_EQ(DecodeErrors(output), "");

    EXPECT_EQ(ReadFile(recording), before) << "the recording is never modified";
    std::vector<std::string> expected = {std::filesystem::path(recording).filename().string(),
                                         "out.avi"};
    std::sort(expected.begin(), expected.end());
    if (std::filesystem::path(recording).parent_path() == m_dir) {
      EXPECT_EQ(Listing(), expected);
    }
  }

  std::string Write(const std::string& name, const std::vector<TqvFrame>& frames, int version = 2) {
    const std::string path = Path(name);
    EXPECT_TRUE(WriteTqvFile(path, version, frames));
    return path;
  }
};

TEST_F(Convert, SampleRecordingsOfEveryVersion) {
  for (const char* codec : {"h264", "h265"}) {
    for (int version = 1; version <= 3; ++version) {
      SCOPED_TRACE(std::string(codec) + " v" + std::to_string(version));
      const std::string name = std::string(codec) + "_v" + std::to_string(version);
      const std::string sample = std::string(RECMORPH_SAMPLE_DIR) + "/" + name + ".tqv";
      std::filesystem::copy_file(sample, Path(name + ".tqv"));
      Check(Path(name + ".tqv"), {codec == std::string("h264") ? "h264" : "hevc", 50, 2, "25/1"},
            name);
      std::filesystem::remove(Path(name + ".tqv"));
      std::filesystem::remove(Path("out.avi"));
    }
  }
}

TEST_F(Convert, Mpeg4Part2) {
  const Payloads frames = SplitMpeg4(Encode(kMpeg4, 50));
  ASSERT_EQ(frames.size(), 50u);
  Check(Write("m4v.tqv", Frames(frames)), {"mpeg4", 50, 2, "25/1"}, "m4v");
}

TEST_F(Convert, Mjpeg) {
  const Payloads frames = SplitMjpeg(Encode(kMjpegArgs, 20));
  ASSERT_EQ(frames.size(), 20u);
  Check(Write("mj.tqv", Frames(frames), 1), {"mjpeg", 20, 20, "25/1"}, "mj");
}

TEST_F(Convert, H264WithBFrames) {
  const Payloads frames = SplitH264(Encode(kH264BFrames, 50));
  ASSERT_EQ(frames.size(), 50u);
  Check(Write("bframes.tqv", Frames(frames), 3), {"h264", 50, 2, "25/1"}, "bframes");
}

TEST_F(Convert, PresentationOrderStampsOfBFrames) {
  // The encoder's own timestamps, in decode order: B-frames make them jump back and forth.
  const std::string mp4 = Path("pattern.mp4"), raw = Path("pattern.h264");
  ASSERT_EQ(remuxtest::Run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25", "-frames:v", "50", "-c:v", "libx264",
                            "-bf", "3", "-g", "25", mp4})
                .exitCode,
            0);
  ASSERT_EQ(remuxtest::Run({"ffmpeg", "-nostdin", "-v", "error", "-i", mp4, "-c", "copy", "-bsf:v",
                            "h264_mp4toannexb", "-f", "h264", raw})
                .exitCode,
            0);
  const RunResult pts = remuxtest::Run({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                        "-show_entries", "packet=pts_time", "-of", "csv=p=0", mp4});
  std::vector<std::uint64_t> stamps;
  std::istringstream lines(pts.out);
  for (std::string line; std::getline(lines, line);) {
    stamps.push_back(static_cast<std::uint64_t>(std::llround(std::stod(line) * 1000) + 5000));
  }
  const std::string bytes = ReadFile(raw);
  const Payloads units = SplitH264(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(units.size(), 50u);
  ASSERT_EQ(stamps.size(), 50u);
  ASSERT_FALSE(std::is_sorted(stamps.begin(), stamps.end())) << "the pattern has B-frames";
  std::vector<TqvFrame> frames = Frames(units);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].stamp = stamps[i];
  std::filesystem::remove(mp4);
  std::filesystem::remove(raw);
  Check(Write("reordered.tqv", frames), {"h264", 50, 2, "25/1"}, "reordered");
  EXPECT_EQ(Probe(Path("out.avi")).at("nb_frames"), "50") << "no frame taken as dropped";
}

TEST_F(Convert, UpperCaseExtensionAndSpaceInName) {
  Check(Write("Cam 01.TQV", Frames(H264())), {"h264", 50, 2, "25/1"}, "Cam 01");
}

TEST_F(Convert, RateFromStamps) {
  std::vector<TqvFrame> thirty = Frames(H264());
  for (std::size_t i = 0; i < thirty.size(); ++i) thirty[i].stamp = i * 1000 / 30;
  Check(Write("thirty.tqv", thirty), {"h264", 50, 2, "30/1"}, "thirty");
  std::filesystem::remove(Path("thirty.tqv"));
  std::filesystem::remove(Path("out.avi"));

  // 90 kHz stamps are not milliseconds: the rate falls back to 25.
  std::vector<TqvFrame> ninety = Frames(H264(), 3000);
  Check(Write("ninety.tqv", ninety), {"h264", 50, 2, "25/1"}, "ninety");
}

TEST_F(Convert, AudioAndJunkAreSkipped) {
  std::vector<TqvFrame> mixed;
  std::uint32_t seed = 12345;
  for (const TqvFrame& frame : Frames(H264())) {
    mixed.push_back(frame);
    // An AAC frame and a run of random bytes, stamped like the video, typed like it too.
    mixed.push_back({frame.type, frame.stamp, {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC, 0x21}});
    std::vector<std::uint8_t> junk(200);
    for (auto& b : junk) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    mixed.push_back({frame.type, frame.stamp + 1, junk});
  }
  Check(Write("mixed.tqv", mixed), {"h264", 50, 2, "25/1", 100}, "mixed");
}

TEST_F(Convert, FramesBeforeTheFirstKeyFrameAreSkipped) {
  const Payloads all = H264();
  const Payloads late(all.begin() + 5, all.end());  // begins with 20 P-frames, then a key frame
  Check(Write("late.tqv", Frames(late)), {"h264", 25, 1, "25/1", 20}, "late");
}

TEST_F(Convert, LengthPrefixedH264IsConverted) {
  Payloads prefixed;
  for (const auto& unit : H264()) prefixed.push_back(ToLengthPrefixed(unit));
  Check(Write("avcc.tqv", Frames(prefixed)), {"h264", 50, 2, "25/1"}, "avcc");
}

TEST_F(Convert, ParameterSetsInARecordOfTheirOwn) {
  // Each key frame's SPS and PPS (everything before the IDR slice) become a record before it.
  std::vector<TqvFrame> frames;
  std::uint64_t stamp = 0;
  for (const auto& unit : H264()) {
    std::size_t idr = 0;
    for (std::size_t i = 0; i + 3 < unit.size(); ++i) {
      if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (unit[i + 3] & 0x1F) == 5) {
        idr = i;
        break;
      }
    }
    if (idr > 0) {
      frames.push_back({1, stamp, {unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(idr)}});
      frames.push_back({1, stamp, {unit.begin() + static_cast<std::ptrdiff_t>(idr), unit.end()}});
    } else {
      frames.push_back({2, stamp, unit});
    }
    stamp += 40;
  }
  Check(Write("split.tqv", frames), {"h264", 50, 2, "25/1"}, "split");
}

// Each parameter set of a picture (H.264 SPS, PPS; HEVC VPS, SPS, PPS) in a record of its own
// before the record of the rest of the picture, as some recorders write them.
std::vector<TqvFrame> EachParameterSetOnItsOwn(const Payloads& pictures, bool hevc) {
  std::vector<TqvFrame> frames;
  std::uint64_t stamp = 0;
  for (const auto& picture : pictures) {
    std::vector<std::size_t> starts;  // offsets of the start codes, 3 or 4 bytes
    for (std::size_t i = 0; i + 3 < picture.size(); ++i) {
      if (picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 1) {
        starts.push_back(i > 0 && picture[i - 1] == 0 ? i - 1 : i);
      }
    }
    std::size_t rest = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t header =
          picture[starts[k]] == 0 && picture[starts[k] + 2] == 0 ? starts[k] + 4 : starts[k] + 3;
      const int type = hevc ? (picture[header] >> 1) & 0x3F : picture[header] & 0x1F;
      const bool parameterSet = hevc ? type >= 32 && type <= 34 : type == 7 || type == 8;
      if (!parameterSet) break;
      const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : picture.size();
      frames.push_back({1,
                        stamp,
                        {picture.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                         picture.begin() + static_cast<std::ptrdiff_t>(end)}});
      rest = end;
    }
    frames.push_back(
        {1, stamp, {picture.begin() + static_cast<std::ptrdiff_t>(rest), picture.end()}});
    stamp += 40;
  }
  return frames;
}

TEST_F(Convert, EachParameterSetInARecordOfItsOwn) {
  const auto h264 = EachParameterSetOnItsOwn(H264(), false);
  ASSERT_GT(h264.size(), 52u);
  Check(Write("sets264.tqv", h264), {"h264", 50, 2, "25/1"}, "sets264");
  std::filesystem::remove(Path("sets264.tqv"));
  std::filesystem::remove(Path("out.avi"));

  const Payloads pictures = SplitHevc(Encode(kHevc, 50));
  ASSERT_EQ(pictures.size(), 50u);
  const auto hevc = EachParameterSetOnItsOwn(pictures, true);
  ASSERT_GT(hevc.size(), pictures.size() + 4);
  Check(Write("sets265.tqv", hevc), {"hevc", 50, 2, "25/1"}, "sets265");
}

TEST_F(Convert, HevcCarriesTheTagEveryReaderKnows) {
  const std::string recording = Write("tag.tqv", Frames(SplitHevc(Encode(kHevc, 50))));
  ASSERT_EQ(RunRemuxer(recording, Path("out.avi")).exitCode, 0);
  const RunResult tag =
      remuxtest::Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,codec_tag_string", "-of", "csv=p=0", Path("out.avi")});
  EXPECT_EQ(tag.out, "hevc,H265\n");
}

TEST_F(Convert, StampsRunningBackwardsInventNoDrops) {
  // Strictly decreasing stamps 33 ms apart: they do not fit, so 25 fps and not a frame dropped.
  std::vector<TqvFrame> frames = Frames(H264());
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].stamp = 100000 - i * 33;
  const std::string recording = Write("backwards.tqv", frames);
  const RunResult run = RunRemuxer(recording, Path("out.avi"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("50 frames written, 0 skipped, 0 dropped"), std::string::npos) << run.out;
  const auto probe = Probe(Path("out.avi"));
  EXPECT_EQ(probe.at("r_frame_rate"), "25/1");
  EXPECT_EQ(probe.at("nb_frames"), "50");
}

TEST_F(Convert, IntraRefreshRecoveryPointsAreKeyFrames) {
  // One IDR, then recovery-point SEI on P pictures: FFmpeg's parser counts those as key frames.
  const std::vector<std::string> refresh = {
      "-c:v",   "libx264",          "-g", "25",  "-x264-params", "intra-refresh=1",
      "-bsf:v", "h264_mp4toannexb", "-f", "h264"};
  const auto& stream = Encode(refresh, 75);
  const std::string raw = Path("refresh.h264");
  WriteFile(raw, std::string(stream.begin(), stream.end()));
  const RunResult parsed = remuxtest::Run({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                           "-show_entries", "packet=flags", "-of", "csv=p=0", raw});
  std::filesystem::remove(raw);
  int parserKeys = 0;
  std::istringstream lines(parsed.out);
  for (std::string line; std::getline(lines, line);)
    parserKeys += line.find('K') != std::string::npos;
  ASSERT_GT(parserKeys, 1) << "the pattern has recovery points";
  Check(Write("refresh.tqv", Frames(SplitH264(stream))), {"h264", 75, parserKeys, "25/1"},
        "refresh");
}

TEST_F(Convert, DroppedFramesBecomeEmptyChunks) {
  // Two pictures missing: the AVI keeps its timeline with two empty chunks in their place.
  const Payloads all = SplitMjpeg(Encode(kMjpegArgs, 20));
  std::vector<TqvFrame> frames = Frames(all);
  frames.erase(frames.begin() + 8, frames.begin() + 10);
  const std::string recording = Write("drops.tqv", frames);
  const RunResult run = RunRemuxer(recording, Path("out.avi"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("18 frames written, 0 skipped, 2 dropped"), std::string::npos) << run.out;
  const auto probe = Probe(Path("out.avi"));
  EXPECT_EQ(probe.at("r_frame_rate"), "25/1");
  EXPECT_EQ(probe.at("keys"), "18");
  EXPECT_EQ(probe.at("packets"), "18");  // the demuxer passes over empty chunks
  EXPECT_EQ(probe.at("nb_frames"), "20");
  EXPECT_EQ(DecodeErrors(Path("out.avi")), "");
}

TEST_F(Convert, ReplacesAnEarlierOutput) {
  WriteFile(Path("out.avi"), "an earlier file");
  Check(Write("again.tqv", Frames(H264())), {"h264", 50, 2, "25/1"}, "again");
}

}  // namespace
}  // namespace remuxtest
