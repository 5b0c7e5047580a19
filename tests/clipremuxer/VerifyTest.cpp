// The read-back of a finished AVI: ClipRemuxer's own before the rename (its "@@[cv]=" lines), and
// `ClipRemuxer --verify` on files sound and damaged after writing, plain and OpenDML.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipremuxer/AviVerifier.h"
#include "clipremuxer/AviWriter.h"
#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

// Sample recordings are found under the RECMORPH_SAMPLE_DIR macro.
std::string Sample(const char* name) {
  return std::string(RECMORPH_SAMPLE_DIR) + "/" + name;
}

// Keeps what precedes the first space of sha256sum's output, the hex digest; output without a
// space is returned whole.
std::string Sha256sum(const std::string& path) {
  const RunResult run = Run({"/usr/bin/sha256sum", path});
  return run.out.substr(0, run.out.find(' '));
}

// Writes value little-endian over four bytes that must already exist, e.g. 51 becomes 33 00 00 00.
void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
// memcpy reads the four bytes in host order, so the little-endian value comes back on
// little-endian hosts.
std::uint32_t GetLe32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

class Verify : public RemuxTest {
 protected:
  // A negative frames leaves out --frames, so no expected count is passed.
  RunResult VerifyFile(const std::string& path, long frames = -1) {
    std::vector<std::string> args = {CLIPREMUXER_EXE, "--verify", path};
    if (frames >= 0) {
      args.push_back("--frames");
      args.push_back(std::to_string(frames));
    }
    return remuxtest::Run(args);
  }
};

TEST_F(Verify, ConversionReadsBackAndFingerprintsBeforeTheRename) {
  const std::string out = Path("cam.avi");
  const RunResult run = RunRemuxer(Sample("h264_v3.tqv"), out);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::string digest = Sha256sum(out);
  ASSERT_EQ(digest.size(), 64u);
  const std::string size = std::to_string(ReadFile(out).size());
  // The two facts come right before the final report, so the tool has them when the row ends.
  const std::string facts = "@@[cv]=avi H264 320x240, 50 frames, 2.000 s, " + size +
                            " bytes\r\n@@[cv]=sha256 " + digest + "\r\n";
  // The avi and sha256 facts must sit next to each other in that order, with the size taken from
  // the written file.
  const std::size_t at = run.out.find(facts);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(FactLines(run.out).size(), 2u);
  // find and rfind agree only if the 100% progress line appears once and no prefixed line follows
  // it.
  EXPECT_EQ(run.out.find("@@[cv]+h264_v3>##<Progress:100\r\n"), run.out.rfind("@@[cv]"));
  EXPECT_LT(at, run.out.find("Progress:100"));

  const RunResult verify = VerifyFile(out, 50);
  EXPECT_EQ(verify.exitCode, 0);
  EXPECT_EQ(verify.out,
            "OK H264 320x240, 50 frames, 2.000 s, " + size + " bytes, sha256 " + digest + "\n");
  EXPECT_EQ(VerifyFile(out).exitCode, 0);

  // Without the read-back, no facts.
  const RunResult bare = remuxtest::Run(
      {CLIPREMUXER_EXE, "--no-verify", "--no-hash", Sample("h264_v3.tqv"), Path("b.avi")});
  EXPECT_EQ(bare.exitCode, 0);
  EXPECT_EQ(bare.out.find("@@[cv]="), std::string::npos);
  // The unverified, unhashed run writes the same bytes, so the read-back and hashing do not change
  // the AVI.
  EXPECT_EQ(Sha256sum(Path("b.avi")), digest);
}

TEST_F(Verify, DamagedAfterWriting) {
  const std::string sound = Path("sound.avi");
  ASSERT_EQ(RunRemuxer(Sample("h264_v2.tqv"), sound).exitCode, 0);
  const std::string bytes = ReadFile(sound);
  // Both are the first occurrence in the sound file; the cases patch fields at fixed offsets from
  // them.
  const std::size_t idx1 = bytes.find("idx1");
  const std::size_t strh = bytes.find("strh");
  ASSERT_NE(idx1, std::string::npos);
  ASSERT_NE(strh, std::string::npos);

  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    long frames;
    std::string reason;
  };
  // idx1 entries are 16 bytes each after the 8-byte chunk header, with the offset at +8 and size
  // at +12 inside an entry; the strh frame count sits 32 bytes into its data, after the 8-byte
  // header.
  const std::vector<Case> cases = {
      {"cut short", [](std::string& b) { b.resize(b.size() - 1000); }, -1, "文件被截断"},
      {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, -1, "文件被截断"},
      {"an index entry points elsewhere",
       [&](std::string& b) {
         // Moves the eleventh entry's offset 4 bytes on.
         PutLe32(b, idx1 + 8 + 16 * 10 + 8, GetLe32(b, idx1 + 8 + 16 * 10 + 8) + 4);
       },
       -1, "索引损坏"},
      {"an index entry's size is wrong",
       [&](std::string& b) { PutLe32(b, idx1 + 8 + 16 * 3 + 12, 7); }, -1, "索引损坏"},
      {"the index is gone", [&](std::string& b) { std::memcpy(&b[idx1], "JUNK", 4); }, -1,
       "缺少索引"},
      {"the header counts another frame", [&](std::string& b) { PutLe32(b, strh + 8 + 32, 51); },
       -1, "帧数不符(索引50帧,文件头51帧)"},
      {"a frame fewer expected", [](std::string&) {}, 49, "帧数不符(索引50帧,应为49帧)"},
      {"no AVI", [](std::string& b) { b = "plain text, not a RIFF file"; }, -1, "不是AVI文件"},
      {"empty", [](std::string& b) { b.clear(); }, -1, "不是AVI文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy of the sound bytes, so damage never accumulates.
    std::string damaged = bytes;
    c.damage(damaged);
    const std::string path = Path("damaged.avi");
    WriteFile(path, damaged);
    const RunResult run = VerifyFile(path, c.frames);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "FAIL " + c.reason + "\n");
  }
  EXPECT_EQ(VerifyFile(Path("missing.avi")).out, "FAIL 无法打开文件\n");
  // A non-numeric --frames value exits with 2, apart from the 1 of a damaged file.
  EXPECT_EQ(remuxtest::Run({CLIPREMUXER_EXE, "--verify", sound, "--frames", "x"}).exitCode, 2);
}

TEST_F(Verify, OpenDmlFilesAreReadFromTheirIndexes) {
  // The writer reaches the 1 GiB limit of the first part after a third of the frames; its first
  // part is mostly a hole, so the file takes little disk.
  const auto frames = SplitMjpeg(Encode(kMjpegArgs, 40));
  std::int64_t total = 0;
  for (const auto& frame : frames) total += static_cast<std::int64_t>(frame.size());
  const std::string path = Path("big.avi");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  {
    clipremuxer::CAviWriter writer(total / 3);
    clipremuxer::AviStreamSetup setup;
    setup.codec = AV_CODEC_ID_MJPEG;
    setup.width = 320;
    setup.height = 240;
    ASSERT_TRUE(writer.Open(fd, setup));
    for (std::size_t i = 0; i < frames.size(); ++i) {
      auto payload = std::make_unique<std::uint8_t[]>(frames[i].size());
      std::memcpy(payload.get(), frames[i].data(), frames[i].size());
      ASSERT_TRUE(writer.WriteFrame(std::move(payload), frames[i].size(),
                                    static_cast<std::int64_t>(i), true));
    }
    ASSERT_TRUE(writer.Finish());
  }
  // Checks the still open descriptor against an expected 40 frames.
  const clipremuxer::AviCheck check = clipremuxer::CAviVerifier::Verify(fd, 40);
  EXPECT_TRUE(check.sound) << check.reason;
  EXPECT_TRUE(check.openDml);
  EXPECT_EQ(check.frames, 40);

  // Damage the standard index of the last part: one entry's offset.
  off_t end = ::lseek(fd, 0, SEEK_END);
  // At most the last MiB is read; the last part's standard index is the last ix00 in it.
  std::string tail(static_cast<std::size_t>(std::min<off_t>(end, 1 << 20)), '\0');
  const off_t tailAt = end - static_cast<off_t>(tail.size());
  ASSERT_EQ(::pread(fd, tail.data(), tail.size(), tailAt), static_cast<ssize_t>(tail.size()));
  const std::size_t ix = tail.rfind("ix00");
  ASSERT_NE(ix, std::string::npos);
  // The first entry's offset field lies 32 bytes into the index: an 8-byte chunk header and 24
  // bytes of index header precede the entries.
  const std::uint32_t firstOffset = GetLe32(tail, ix + 32);
  std::string patched(4, '\0');
  PutLe32(patched, 0, firstOffset + 2);
  ASSERT_EQ(::pwrite(fd, patched.data(), 4, tailAt + static_cast<off_t>(ix) + 32), 4);
  EXPECT_EQ(clipremuxer::CAviVerifier::Verify(fd, 40).reason, "索引损坏");
  // Restoring the offset must make the file sound again, so the failure came from that one entry
  // alone.
  PutLe32(patched, 0, firstOffset);
  ASSERT_EQ(::pwrite(fd, patched.data(), 4, tailAt + static_cast<off_t>(ix) + 32), 4);
  EXPECT_TRUE(clipremuxer::CAviVerifier::Verify(fd, 40).sound);

  // Cutting the last 100 bytes must be reported as truncation, not as index damage.
  ASSERT_EQ(::ftruncate(fd, end - 100), 0);
  EXPECT_EQ(clipremuxer::CAviVerifier::Verify(fd, 40).reason, "文件被截断");
  ::close(fd);
}

}  // namespace
}  // namespace remuxtest
