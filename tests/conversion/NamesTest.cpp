// Every file name a user can have reaches the converter as its exact bytes, and a side file name
// past the file system's limit fails its row instead of handing ffmpeg a missing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "EngineFixture.h"
#include "kernel/text_conv.h"

namespace {

std::string Cjk255() {
  std::string name;
  for (int i = 0; i < 83; ++i) name += "录";
  return name + "ab.tqv";
}

using NamesEngine = EngineTest;

TEST_F(NamesEngine, ConvertersReceiveTheExactBytes) {
  InstallStandIn("ClipRemuxer");
  // A script's name would pass the limit for the longest name: that row ends by the silence check.
  m_clock->autoAdvance = true;
  const std::vector<std::string> names = {"\xd5\xfd\xc3\xc5 01.tqv", "\xd5\xfd\xc3\xc6 01.tqv",
                                          "cam \"01\".tqv",          Cjk255(),
                                          "192.168.1.64_01.tqv",     "cam01.part1.tqv"};
  for (const auto& n : names) {
    WriteRecording(n, false);
    WriteScript(n, "out @@[cv]+x>##<Progress:100\\r\\n\n");
    m_host.AddRow(kernel::NarrowToWide(n), RecFolderW());
  }
  RunBatch();
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(calls[i].at(1), RecDir() + "/" + names[i]);
    EXPECT_EQ(calls[i].at(2), RecDir() + "/" + names[i].substr(0, names[i].size() - 4) + ".avi");
    EXPECT_EQ(m_host.Rows()[i].status, L"√") << names[i];
  }
}

TEST_F(NamesEngine, SideFileNamePastTheLimitFailsTheRow) {
  InstallStandIn("ffmpeg");
  const std::string name = Cjk255();
  WriteRecording(name, true);
  m_host.AddRow(kernel::NarrowToWide(name), RecFolderW());
  RunBatch();
  EXPECT_TRUE(Calls().empty()) << "ffmpeg is not handed a missing side file";
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  const std::wstring wide = kernel::NarrowToWide(name);
  const auto logs = LogTexts();
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      L"转码任务[" + wide + L"]失败(无法写入视频流文件" + wide + L".h265)."),
            logs.end());
}

}  // namespace
