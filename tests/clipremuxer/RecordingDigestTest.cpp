// The recording's SHA-256 that `ClipRemuxer --hash-recording` takes from the bytes it reads for
// the conversion: that of the whole file as `sha256sum` computes it, reported before the AVI's
// facts, and the AVI itself the same as without it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

std::string Sha256sum(const std::string& path) {
  const RunResult run = Run({"/usr/bin/sha256sum", path});
  return run.out.substr(0, run.out.find(' '));
}

class RecordingDigest : public RemuxTest {};

TEST_F(RecordingDigest, IsThatOfTheWholeFileAndComesFirst) {
  const auto payloads = SplitMjpeg(Encode(kMjpegArgs, 30));
  struct Case {
    const char* name;
    std::string tail;  // bytes after the last record
  };
  // A proper end may leave up to a frame head's worth of bytes unread by the records; they are
  // part of the file all the same.
  const Case cases[] = {{"plain", ""}, {"short tail", std::string(10, '\x7F')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string recording = Path("cam.tqv");
    ASSERT_TRUE(WriteTqvFile(recording, 2, Frames(payloads)));
    if (!c.tail.empty()) WriteFile(recording, ReadFile(recording) + c.tail);
    const RunResult run =
        remuxtest::Run({CLIPREMUXER_EXE, "--hash-recording", recording, Path("a.avi")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<std::string> facts = FactLines(run.out);
    ASSERT_EQ(facts.size(), 3u) << run.out;
    EXPECT_EQ(facts[0], "@@[cv]=recording_sha256 " + Sha256sum(recording) + "\r\n");
    EXPECT_EQ(facts[2], "@@[cv]=sha256 " + Sha256sum(Path("a.avi")) + "\r\n");

    const RunResult plain = RunRemuxer(recording, Path("b.avi"));
    ASSERT_EQ(plain.exitCode, 0) << plain.out;
    EXPECT_EQ(ReadFile(Path("a.avi")), ReadFile(Path("b.avi")));
  }
}

}  // namespace
}  // namespace remuxtest
