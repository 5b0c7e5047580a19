// The AVI a row writes: the last extension replaced, and no AVI written twice in one batch.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "conversion/OutputName.h"
#include "kernel/text_conv.h"

namespace {

// Each case pairs a recording name with the AVI name expected in /rec/. A name starting with a dot
// such as .tqv keeps all its text and gains .avi. A trailing dot gives a bare .avi, and an
// upper-case extension is replaced like any other.
TEST(OutputName, LastExtensionIsReplaced) {
  struct Case {
    const wchar_t* name;
    const wchar_t* avi;
  };
  const Case cases[] = {
      {L"cam01.tqv", L"cam01.avi"},
      {L"cam01.part1.tqv", L"cam01.part1.avi"},
      {L"192.168.1.64_01.tqv", L"192.168.1.64_01.avi"},
      {L"2026.12.01 10.00.00.tqv", L"2026.12.01 10.00.00.avi"},
      {L"cam01", L"cam01.avi"},
      {L"cam01.", L"cam01.avi"},
      {L".tqv", L".tqv.avi"},
      {L"录像.TQV", L"录像.avi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutputPathFor(L"/rec/", c.name), std::wstring(L"/rec/") + c.avi)
        << kernel::WideToNarrowLossy(c.name);
  }
  // An empty folder adds nothing in front, and only the last of the two extensions goes.
  EXPECT_EQ(OutputPathFor(L"", L"a.b.tqv"), L"a.b.avi");
}

// Claim gives back nothing for a path not yet taken, and for a taken path the name of the row that
// took it first. The folder is the system temp folder plus a slash, so the ./ form differs from
// the first spelling only in its text.
TEST(OutputName, ClaimsNameTheEarlierRow) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::wstring folder = kernel::NarrowToWide(dir.native()) + L"/";
  COutputClaims claims;
  EXPECT_FALSE(claims.Claim(folder + L"cam01.avi", L"cam01.tqv"));
  EXPECT_FALSE(claims.Claim(folder + L"cam02.avi", L"cam02.tqv"));
  EXPECT_EQ(claims.Claim(folder + L"cam01.avi", L"cam01.old"), L"cam01.tqv");
  // Another spelling of the same folder is the same file.
  EXPECT_EQ(claims.Claim(folder + L"./cam02.avi", L"cam02.x"), L"cam02.tqv");
  // Case matters on a file system that tells case apart.
  EXPECT_FALSE(claims.Claim(folder + L"CAM01.avi", L"CAM01.tqv"));
}

using OutputNameEngine = EngineTest;

// The stems of these names hold dots. Each row must get its stem before .tqv plus .avi, so no name
// is cut at its first dot and no two rows share an AVI.
TEST_F(OutputNameEngine, DottedNamesEachGetTheirOwnAvi) {
  InstallStandIn("ClipRemuxer");
  const std::vector<std::string> names = {"192.168.1.64_01.tqv", "192.168.1.64_02.tqv",
                                          "cam01.part1.tqv", "cam01.part2.tqv"};
  for (const auto& n : names) {
    WriteRecording(n, false);
    WriteScript(n, "out @@[cv]+x>##<Progress:100\\r\\n\n");
    m_host.AddRow(kernel::NarrowToWide(n), RecFolderW());
  }
  RunBatch();
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string stem = names[i].substr(0, names[i].size() - 4);
    EXPECT_EQ(calls[i].at(2), RecDir() + "/" + stem + ".avi");
  }
}

// cam01.tqv (H.264, the ClipRemuxer route) and cam01.old (H.265, the ffmpeg route) both map to
// cam01.avi. The first row claims it, so the second fails before any probe, and ffmpeg, though
// installed, is never called.
TEST_F(OutputNameEngine, SecondRowOfTheSameAviFailsAndNamesTheFirst) {
  InstallStandIn("ClipRemuxer");
  InstallStandIn("ffmpeg");
  WriteRecording("cam01.tqv", false);
  WriteScript("cam01.tqv", "out @@[cv]+cam01>##<Progress:100\\r\\n\n");
  WriteRecording("cam01.old", true);
  m_host.AddRow(L"cam01.tqv", RecFolderW());
  m_host.AddRow(L"cam01.old", RecFolderW());
  RunBatch();

  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].at(1), RecDir() + "/cam01.tqv");
  const auto rows = m_host.Rows();
  EXPECT_EQ(rows[0].status, L"√");
  EXPECT_EQ(rows[1].status, L"×");
  const auto logs = LogTexts();
  EXPECT_NE(
      std::find(logs.begin(), logs.end(), L"转码任务[cam01.old]失败(输出文件与[cam01.tqv]相同)."),
      logs.end());
  // The later row was not even probed.
  EXPECT_FALSE(std::filesystem::exists(RecDir() + "/cam01.old.h265"));
}

}  // namespace
