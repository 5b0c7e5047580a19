// Paths as the platform writes them: split where their folder ends (on Windows after '\' or '/',
// after a drive letter's colon, and in UNC names), and recordings named with the platform's own
// separator are found on disk, a name shown with replacement characters included. Runs on Linux
// and, under wine64, on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filelist/RecordingPaths.h"
#include "kernel/path.h"
#include "kernel/text_conv.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The backslash separates folders only on Windows, where drive letters and UNC names exist too.
bool OnWindows() {
  return kernel::kPathSeparator == L'\\';
}

struct SplitCase {
  const wchar_t* path;
  const wchar_t* posixFolder;
  const wchar_t* posixName;
  const wchar_t* windowsFolder;
  const wchar_t* windowsName;
};

TEST(NativePaths, SplitWhereThePlatformsFolderEnds) {
  const SplitCase cases[] = {
      {L"/rec/day 1/a.tqv", L"/rec/day 1/", L"a.tqv", L"/rec/day 1/", L"a.tqv"},
      {L"a.tqv", L"", L"a.tqv", L"", L"a.tqv"},
      {L"", L"", L"", L"", L""},
      {L"/rec/", L"/rec/", L"", L"/rec/", L""},
      {L"C:\\cases\\a.tqv", L"", L"C:\\cases\\a.tqv", L"C:\\cases\\", L"a.tqv"},
      {L"C:\\cases/day 1\\a.tqv", L"C:\\cases/", L"day 1\\a.tqv", L"C:\\cases/day 1\\", L"a.tqv"},
      {L"C:\\a.tqv", L"", L"C:\\a.tqv", L"C:\\", L"a.tqv"},
      {L"C:a.tqv", L"", L"C:a.tqv", L"C:", L"a.tqv"},
      {L"1:a.tqv", L"", L"1:a.tqv", L"", L"1:a.tqv"},
      {L"\\\\server\\share\\a.tqv", L"", L"\\\\server\\share\\a.tqv", L"\\\\server\\share\\",
       L"a.tqv"},
      {L"\\\\?\\C:\\long\\a.tqv", L"", L"\\\\?\\C:\\long\\a.tqv", L"\\\\?\\C:\\long\\", L"a.tqv"},
      {L"\\\\server\\share\\folder\\cam.tqv", L"", L"\\\\server\\share\\folder\\cam.tqv",
       L"\\\\server\\share\\folder\\", L"cam.tqv"},
      {L"\\\\?\\UNC\\server\\share\\folder\\cam.tqv", L"",
       L"\\\\?\\UNC\\server\\share\\folder\\cam.tqv", L"\\\\?\\UNC\\server\\share\\folder\\",
       L"cam.tqv"},
      {L"//server/share/cam.tqv", L"//server/share/", L"cam.tqv", L"//server/share/", L"cam.tqv"},
      {L"/rec/cam\\01.tqv", L"/rec/", L"cam\\01.tqv", L"/rec/cam\\", L"01.tqv"},
  };
  for (const SplitCase& c : cases) {
    std::wstring folder = L"stale";
    std::wstring name = L"stale";
    SplitPath(c.path, &folder, &name);
    EXPECT_EQ(folder, OnWindows() ? c.windowsFolder : c.posixFolder) << c.path;
    EXPECT_EQ(name, OnWindows() ? c.windowsName : c.posixName) << c.path;
  }
}

// A folder of its own under the system's temporary folder, written with the platform's separator.
class NativePathsOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::absolute(temp_.Path()).lexically_normal();
    root_.make_preferred();
    ASSERT_TRUE(fs::create_directories(root_ / "day 1"));
  }
  // relative (UTF-8, '/' between folders) below the root, with the platform's separator.
  std::wstring Native(const std::string& relative) const {
    fs::path path = root_ / testsupport::PathFromUtf8(relative);
    path.make_preferred();
    return kernel::NarrowToWide(testsupport::Utf8Of(path));
  }
  void MakeFile(const std::string& relative) const {
    ASSERT_TRUE(testsupport::WriteFileBytes(root_ / testsupport::PathFromUtf8(relative), "x"));
  }

  testsupport::TempFolder temp_{"native_paths"};
  fs::path root_;
};

TEST_F(NativePathsOnDisk, AFolderAndAFileNamedWithThePlatformsSeparatorAreFound) {
  MakeFile("day 1/b.tqv");
  MakeFile("day 1/a.tqv");
  MakeFile("day 1/notes.txt");
  const std::vector<std::wstring> expected{Native("day 1/a.tqv"), Native("day 1/b.tqv")};
  std::vector<std::wstring> rejected;
  EXPECT_EQ(ExpandRecordingPaths({Native("day 1")}, true, &rejected), expected);
  EXPECT_EQ(ExpandRecordingPaths({Native("day 1/a.tqv"), Native("day 1/b.tqv")}, true, &rejected),
            expected);
  EXPECT_TRUE(rejected.empty());
}

TEST_F(NativePathsOnDisk, ANameShownWithReplacementCharactersIsFoundInItsFolder) {
  MakeFile("day 1/cam\uFFFD01.tqv");  // the name holds U+FFFD itself (UTF-8 here)
  // Toolkits differ in how many replacement characters they show for a run of undecodable bytes.
  const std::wstring shown = Native("day 1") + kernel::kPathSeparator + L"cam\uFFFD\uFFFD01.tqv";
  const std::wstring onDisk = Native("day 1/cam\uFFFD01.tqv");
  EXPECT_EQ(ResolveShownPath(shown), onDisk);
  EXPECT_EQ(ExpandRecordingPaths({shown}, true, nullptr), std::vector<std::wstring>{onDisk});
}

}  // namespace
