// The check of every AVI before its row shows "√", and the record of every row for the batch
// report: ffmpeg's AVI is read back by ClipRemuxer --verify with the pictures the probe counted;
// ClipRemuxer's own read-back reaches the record through its "@@[cv]=" lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "kernel/text_conv.h"
#include "recording/Sha256.h"

namespace {

namespace fs = std::filesystem;

std::string Sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  kernel::Sha256 hash;
  const std::string text = bytes.str();
  hash.Update(text.data(), text.size());
  return hash.HexDigest();
}

bool HasLog(const std::vector<std::wstring>& logs, const std::wstring& line) {
  return std::find(logs.begin(), logs.end(), line) != logs.end();
}

TEST_F(EngineTest, FfmpegsAviThatFailsItsCheckFailsTheRowAndTheEarlierAviComesBack) {
  InstallStandIn("ffmpeg");
  InstallStandIn("ClipRemuxer");
  m_clock->autoAdvance = true;  // only the monitors' time checks end an ffmpeg conversion
  WriteRecording("bad.tqv", true);
  WriteRecording("good.tqv", true);
  WriteScript("bad.tqv.h265", "write damaged\nexit 0\n");
  WriteScript("good.tqv.h265", "write sound\nexit 0\n");
  std::ofstream(Dir() + "/bad.avi.verify") << "FAIL 帧数不符(索引2帧,应为3帧)\n";
  std::ofstream(RecDir() + "/bad.avi") << "earlier";
  m_host.AddRow(L"bad.tqv", RecFolderW());
  m_host.AddRow(L"good.tqv", RecFolderW());
  RunBatch();

  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  EXPECT_EQ(m_host.Rows()[1].status, L"√");
  EXPECT_TRUE(HasLog(LogTexts(), L"转码任务[bad.tqv]失败(校验:帧数不符(索引2帧,应为3帧))."));
  std::ifstream earlier(RecDir() + "/bad.avi");
  std::string text;
  std::getline(earlier, text);
  EXPECT_EQ(text, "earlier");
  // The check is not a conversion: the stand-in logged only the two ffmpeg runs.
  EXPECT_EQ(Calls().size(), 2u);

  const std::vector<BatchReportRow> records = m_host.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].route, L"ffmpeg");
  EXPECT_EQ(records[0].status, L"×");
  EXPECT_EQ(records[0].reason, L"校验:帧数不符(索引2帧,应为3帧)");
  EXPECT_TRUE(records[0].aviSha256.empty());
  EXPECT_EQ(records[1].status, L"√");
  EXPECT_EQ(records[1].codec, "STUB");
  EXPECT_EQ(records[1].aviSha256, std::string(64, '0'));
  EXPECT_EQ(records[1].recordingSha256, Sha256OfFile(RecDir() + "/good.tqv"));
  EXPECT_EQ(records[1].recordingSize,
            static_cast<std::int64_t>(fs::file_size(RecDir() + "/good.tqv")));
}

TEST_F(EngineTest, EveryRowOfTheBatchHasItsRecord) {
  InstallStandIn("ClipRemuxer");
  const std::string hash(64, 'e');
  WriteRecording("a.tqv", false);
  WriteRecording("b.tqv", false);
  WriteRecording("c.tqv", false);
  // The AVI ClipRemuxer describes: 4096 bytes at the output path.
  WriteScript(
      "a.tqv",
      "write " + std::string(4096, 'x') +
          "\nout @@[cv]=avi H264 320x240, 3 frames, 0.120 s, 4096 bytes\\r\\n@@[cv]=sha256 " +
          hash + "\\r\\n@@[cv]+a>##<Progress:100\\r\\n\n");
  WriteScript("c.tqv", "out @@[cv]-无法打开录像文件: c.tqv\\r\\nexit 1\n");
  m_host.AddRow(L"a.tqv", RecFolderW());
  m_host.AddRow(L"b.tqv", RecFolderW(), L"√");
  m_host.AddRow(L"c.tqv", RecFolderW());
  RunBatch();

  const std::vector<BatchReportRow> records = m_host.Records();
  ASSERT_EQ(records.size(), 3u);
  const BatchReportRow& a = records[0];
  EXPECT_EQ(a.recording, RecFolderW() + L"a.tqv");
  EXPECT_EQ(a.avi, RecFolderW() + L"a.avi");
  EXPECT_EQ(a.route, L"ClipRemuxer");
  EXPECT_EQ(a.recordingSha256, Sha256OfFile(RecDir() + "/a.tqv"));
  EXPECT_EQ(a.codec, "H264");
  EXPECT_EQ(a.frames, 3);
  EXPECT_EQ(a.aviSize, 4096);
  EXPECT_EQ(a.aviSha256, hash);
  EXPECT_EQ(a.status, L"√");
  EXPECT_FALSE(a.start.empty());
  EXPECT_FALSE(a.end.empty());
  // The skipped row: listed, not read.
  EXPECT_TRUE(records[1].skipped);
  EXPECT_EQ(records[1].status, L"√");
  EXPECT_TRUE(records[1].recordingSha256.empty());
  EXPECT_TRUE(records[1].route.empty());
  // The failed row: its reason, and no facts of an AVI.
  EXPECT_EQ(records[2].status, L"×");
  EXPECT_EQ(records[2].reason, L"无法打开录像文件: c.tqv");
  EXPECT_EQ(records[2].frames, -1);
  EXPECT_TRUE(records[2].aviSha256.empty());
}

}  // namespace
