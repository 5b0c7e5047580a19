// Every file name a user can have, through the real converter: the exact bytes are opened and
// written, the progress line names the row in one line (control characters escaped), and a name
// of 255 bytes still leaves room for the temporary file.
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipremuxer/ProtocolWriter.h"
#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

const std::vector<std::string> kH264 = {"-c:v",   "libx264",          "-g", "25",
                                        "-bsf:v", "h264_mp4toannexb", "-f", "h264"};

struct NameCase {
  std::string file;  // the recording's file name, as bytes
  std::string row;   // the name its progress lines carry
};

std::vector<NameCase> NameTable() {
  std::string cjk;
  for (int i = 0; i < 83; ++i) cjk += "录";  // 249 bytes
  return {
      {"\xd5\xfd\xc3\xc5 01.tqv", "\xd5\xfd\xc3\xc5 01"},  // GBK bytes, not UTF-8
      {"cam\n01.tqv", "cam\\x0a01"},
      {"cam\r\n@@[cv]-boom.tqv", "cam\\x0d\\x0a@@[cv]-boom"},
      {"tab\there.tqv", "tab\\x09here"},
      {"cam \"01\".tqv", "cam \"01\""},
      {cjk + "ab.tqv", cjk + "ab"},  // 255 bytes
      {"192.168.1.64_01.tqv", "192.168.1.64_01"},
      {"cam01.part1.tqv", "cam01.part1"},
  };
}

TEST(ProtocolNames, ControlCharactersAreEscapedInEveryLine) {
  for (const NameCase& c : NameTable()) {
    EXPECT_EQ(clipremuxer::CProtocolWriter::RowName("/rec/" + c.file), c.row) << c.row;
  }
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&buffer, &size);
  {
    clipremuxer::CProtocolWriter writer(out, "/rec/a\nb.tqv");
    writer.Error("无法打开录像文件", "a\nb.tqv");
    writer.Info("x\ny");
  }
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size), "@@[cv]-无法打开录像文件: a\\x0ab.tqv\r\nx\\x0ay\r\n");
  std::free(buffer);
}

using NamedRecordings = RemuxTest;

TEST_F(NamedRecordings, EveryNameConvertsUnderItsOwnBytes) {
  const auto frames = Frames(SplitH264(Encode(kH264, 30)));
  for (const NameCase& c : NameTable()) {
    SCOPED_TRACE(c.row);
    const std::string recording = Path(c.file);
    ASSERT_TRUE(WriteTqvFile(recording, 2, frames));
    const std::string avi = Path(c.file.substr(0, c.file.size() - 4) + ".avi");
    const RunResult run = RunRemuxer(recording, avi);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // One line per report: no name splits a line, so no line but the reports starts "@@[cv]".
    const std::vector<std::string> lines = ProtocolLines(run.out);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      EXPECT_EQ(line.rfind("@@[cv]+" + c.row + ">##<Progress:", 0), 0u) << line;
    }
    EXPECT_EQ(lines.back(), "@@[cv]+" + c.row + ">##<Progress:100\r\n");
    std::vector<std::string> expected = {c.file, avi.substr(avi.rfind('/') + 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    std::filesystem::remove(recording);
    std::filesystem::remove(avi);
  }
}

}  // namespace
}  // namespace remuxtest
