// An earlier AVI survives a failed, stopped or interrupted ffmpeg run, and is replaced only by a
// successful one; nothing hidden is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "conversion/OutputBackup.h"
#include "kernel/text_conv.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(OutputBackup, HiddenNameBesideTheOutputWithinTheNameLimit) {
  EXPECT_EQ(COutputBackup::BackupPathFor(L"/rec/cam01.avi"), L"/rec/.cam01.avi.recmorph-keep");
  EXPECT_EQ(COutputBackup::BackupPathFor(L"cam01.avi"), L".cam01.avi.recmorph-keep");
  // 83 CJK characters: 249 bytes, plus ".avi".
  std::wstring longName(83, L'录');
  longName += L".avi";
  const std::wstring a = COutputBackup::BackupPathFor(L"/rec/" + longName);
  const std::string name = kernel::WideToNarrow(a.substr(5)).value();
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.front(), '.');
  // Two long names that differ only at their end keep different hidden names.
  std::wstring other(83, L'录');
  other += L"x.avi";
  EXPECT_NE(COutputBackup::BackupPathFor(L"/rec/" + other), a);
  EXPECT_EQ(COutputBackup::BackupPathFor(L"/rec/" + longName), a) << "the same every time";
}

class OutputBackupEngine : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallStandIn("ffmpeg");
    InstallStandIn("ClipRemuxer");  // checks ffmpeg's AVI
    m_clock->autoAdvance = true;    // only the monitors' time checks end an ffmpeg conversion
    WriteRecording("cam.tqv", true);
    m_host.AddRow(L"cam.tqv", RecFolderW());
  }
  std::string Avi() const { return RecDir() + "/cam.avi"; }
  std::string Hidden() const {
    return kernel::WideToNarrow(COutputBackup::BackupPathFor(kernel::NarrowToWide(Avi()))).value();
  }
  // The folder holds the recording and the AVI, nothing else.
  void ExpectOnlyRecordingAndAvi() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(RecDir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cam.avi", "cam.tqv"}));
  }
};

// Only a regular file is kept aside: a folder, or a link to one, stays where it is and is never
// hidden or put back over.
TEST(OutputBackup, MovesAsideNothingButARegularFile) {
  testsupport::TempFolder temp("rm_backup");
  const std::string dir = temp.Utf8();
  const std::string avi = dir + "/cam.avi";
  const std::wstring wideAvi = kernel::NarrowToWide(avi);
  fs::create_directory(dir + "/notes");
  Put(dir + "/notes/notes.txt", "notes");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to a folder" : "a folder");
    if (link) {
      fs::remove_all(avi);
      fs::create_directory_symlink(dir + "/notes", avi);
    } else {
      fs::create_directory(avi);
    }
    COutputBackup backup;
    EXPECT_FALSE(backup.MoveAside(wideAvi));
    backup.Finish(false);
    EXPECT_TRUE(fs::is_directory(avi));
    EXPECT_EQ(fs::is_symlink(avi), link);
    EXPECT_FALSE(fs::exists(kernel::WideToNarrow(COutputBackup::BackupPathFor(wideAvi)).value()));
  }
  EXPECT_EQ(Slurp(dir + "/notes/notes.txt"), "notes");
}

TEST_F(OutputBackupEngine, FailedRunPutsTheEarlierAviBack) {
  Put(Avi(), "earlier");
  WriteScript("cam.tqv.h265", "write trunc\nexit 1\n");
  RunBatch();
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  EXPECT_EQ(Slurp(Avi()), "earlier");
  ExpectOnlyRecordingAndAvi();
}

TEST_F(OutputBackupEngine, KilledRunPutsTheEarlierAviBack) {
  Put(Avi(), "earlier");
  WriteScript("cam.tqv.h265", "write trunc\nkill 9\n");
  RunBatch();
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  EXPECT_EQ(Slurp(Avi()), "earlier");
  ExpectOnlyRecordingAndAvi();
}

TEST_F(OutputBackupEngine, SuccessfulRunReplacesItAndLeavesNothingHidden) {
  Put(Avi(), "earlier");
  // While ffmpeg runs, the earlier AVI is no longer at the output path.
  WriteScript("cam.tqv.h265", "write new\nexit 0\n");
  RunBatch();
  EXPECT_EQ(m_host.Rows()[0].status, L"√");
  EXPECT_EQ(Slurp(Avi()), "new");
  ExpectOnlyRecordingAndAvi();
  // The command line is unchanged: ffmpeg is told the output path itself.
  EXPECT_EQ(Calls().at(0).at(3), Avi());
}

TEST_F(OutputBackupEngine, FailedRunWithoutAnEarlierAviLeavesNoTruncatedOne) {
  WriteScript("cam.tqv.h265", "write trunc\nexit 1\n");
  RunBatch();
  EXPECT_FALSE(fs::exists(Avi()));
}

TEST_F(OutputBackupEngine, LeftoverOfARunThatDiedIsPutBackFirst) {
  // A process that died mid-run left the earlier AVI hidden and a truncated one in its place.
  Put(Hidden(), "earlier");
  Put(Avi(), "trunc");
  WriteScript("cam.tqv.h265", "exit 1\n");
  RunBatch();
  EXPECT_EQ(Slurp(Avi()), "earlier");
  ExpectOnlyRecordingAndAvi();
}

TEST_F(OutputBackupEngine, AviThatCannotBeMovedAsideFailsTheRowBeforeFfmpeg) {
  Put(Avi(), "earlier");
  // A folder in the hidden name's place: no file can be renamed onto it.
  fs::create_directories(Hidden() + "/x");
  RunBatch();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(m_host.Rows()[0].status, L"×");
  EXPECT_EQ(Slurp(Avi()), "earlier");
  const auto logs = LogTexts();
  EXPECT_NE(std::find(logs.begin(), logs.end(), L"转码任务[cam.tqv]失败(无法移开原有的输出文件)."),
            logs.end());
  EXPECT_FALSE(fs::exists(RecDir() + "/cam.tqv.h265"));
}

}  // namespace
