// CAviWriter past the size of one RIFF part: the file goes on in OpenDML parts (RIFF AVIX), and
// every frame stays readable. The writer is told to reach the 1 GiB limit after a few hundred
// kilobytes of frames, so that the test writes little.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipremuxer/AviWriter.h"
#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

struct RiffPart {
  std::uint64_t offset;
  std::uint32_t size;
  std::string form;  // "AVI " or "AVIX"
};

// The top-level chunks of the file, which must all be RIFF parts, back to back up to its end.
std::vector<RiffPart> RiffParts(const std::string& path, std::string* problem) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto end = static_cast<std::uint64_t>(in.tellg());
  std::vector<RiffPart> parts;
  std::uint64_t offset = 0;
  while (offset < end) {
    char head[12];
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0) {
      *problem = "no RIFF part at offset " + std::to_string(offset);
      return parts;
    }
    std::uint32_t size = 0;
    std::memcpy(&size, head + 4, 4);
    parts.push_back({offset, size, std::string(head + 8, 4)});
    offset += 8 + static_cast<std::uint64_t>(size) + (size & 1);
  }
  if (offset != end) *problem = "the last RIFF part runs past the end of the file";
  return parts;
}

class AviWriterTest : public RemuxTest {};

TEST_F(AviWriterTest, PastTheSizeOfOneRiffPartTheFileGoesOnInOpenDmlParts) {
  const auto frames = SplitMjpeg(Encode(kMjpegArgs, 40));
  ASSERT_EQ(frames.size(), 40u);
  std::int64_t total = 0;
  for (const auto& frame : frames) total += static_cast<std::int64_t>(frame.size());
  const std::string path = Path("big.avi");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  {
    // About a third of the frames fit into the first part.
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
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  ::close(fd);
  EXPECT_GT(st.st_size, clipremuxer::CAviWriter::kRiffLimit);
  EXPECT_LT(static_cast<std::int64_t>(st.st_blocks) * 512, 16 << 20) << "the padding takes disk";

  std::string problem;
  const std::vector<RiffPart> parts = RiffParts(path, &problem);
  EXPECT_EQ(problem, "");
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(parts[0].form, "AVI ");
  EXPECT_GT(parts[1].offset, static_cast<std::uint64_t>(clipremuxer::CAviWriter::kRiffLimit));
  for (std::size_t i = 1; i < parts.size(); ++i) EXPECT_EQ(parts[i].form, "AVIX") << i;

  // Every frame is found through the OpenDML index, and each decodes.
  const auto probe = Probe(path);
  EXPECT_EQ(probe.at("codec_name"), "mjpeg");
  EXPECT_EQ(probe.at("packets"), "40");
  EXPECT_EQ(probe.at("nb_read_frames"), "40");
  EXPECT_EQ(DecodeErrors(path), "");
}

}  // namespace
}  // namespace remuxtest
