// What ClipRemuxer leaves on the tool's pipe (protocol lines only, each ending in CR LF), and a
// recording that grows while it is converted, which must not pass for a whole one.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipremuxer/ClipRemuxer.h"
#include "clipremuxer/ProtocolWriter.h"
#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

const std::vector<std::string> kH264 = {"-c:v",   "libx264",          "-g", "25",
                                        "-bsf:v", "h264_mp4toannexb", "-f", "h264"};

// Every line of text, each with its line end; the last may lack one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

using Pipe = RemuxTest;

TEST_F(Pipe, StandardOutputAndErrorCarryOnlyProtocolLines) {
  const std::string good = Path("good.tqv");
  ASSERT_TRUE(WriteTqvFile(good, 2, Frames(SplitH264(Encode(kH264, 30)))));
  const std::string bad = Path("bad.tqv");
  WriteFile(bad, "not a recording at all");
  for (const std::string& recording : {good, bad}) {
    SCOPED_TRACE(recording);
    const RunResult run = RunRemuxer(recording, Path("out.avi"));
    EXPECT_EQ(run.err, "");
    const auto lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      ASSERT_GE(line.size(), 2u);
      EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
      EXPECT_TRUE(line.rfind("@@[cv]", 0) == 0 || line.rfind("ClipRemuxer: ", 0) == 0) << line;
    }
  }
}

TEST_F(Pipe, VerboseLetsTheTracesThrough) {
  const std::string good = Path("good.tqv");
  ASSERT_TRUE(WriteTqvFile(good, 2, Frames(SplitH264(Encode(kH264, 30)))));
  ::setenv("CLIPREMUXER_VERBOSE", "1", 1);
  const RunResult run = RunRemuxer(good, Path("out.avi"));
  ::unsetenv("CLIPREMUXER_VERBOSE");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("[CTQVFileReader::OpenTQVFile:124]"), std::string::npos) << run.out;
}

// The recording to append to the first time the protocol stream is written to, and what it got.
struct Grower {
  std::string recording;
  bool grown = false;
  std::string captured;
};

TEST_F(Pipe, RecordingThatGrowsWhileConvertedFails) {
  const std::string recording = Path("copying.tqv");
  ASSERT_TRUE(WriteTqvFile(recording, 2, Frames(SplitH264(Encode(kH264, 30)))));
  // The recording grows while the converter reads it, as one still being copied does.
  Grower grower;
  grower.recording = recording;
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
    auto* g = static_cast<Grower*>(cookie);
    if (!g->grown) {
      g->grown = true;
      std::ofstream(g->recording, std::ios::binary | std::ios::app) << std::string(4000, '\x01');
    }
    g->captured.append(data, size);
    return static_cast<ssize_t>(size);
  };
  FILE* out = ::fopencookie(&grower, "w", io);
  ASSERT_NE(out, nullptr);
  int result = 0;
  {
    clipremuxer::CProtocolWriter protocol(out, recording);
    clipremuxer::CClipRemuxer remuxer(protocol);
    result = remuxer.Run(recording, Path("out.avi"));
  }
  std::fclose(out);
  EXPECT_TRUE(grower.grown);
  EXPECT_EQ(result, 1);
  const auto lines = ProtocolLines(grower.captured);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "@@[cv]-录像文件仍在写入: copying.tqv\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out.avi")));
}

}  // namespace
}  // namespace remuxtest
