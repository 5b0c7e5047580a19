// The shared temporary folder: unique, removed with everything in it (read-only parts too), and
// named in UTF-8 on every platform.
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

TEST(TempFolder, EachIsNewAndGoesWithItsContents) {
  fs::path kept;
  {
    std::set<fs::path> seen;
    for (int i = 0; i < 20; ++i) {
      const testsupport::TempFolder folder("rm_support");
      EXPECT_TRUE(fs::is_directory(folder.Path()));
      EXPECT_EQ(folder.Path().filename().string().find('.'), std::string::npos);
      EXPECT_TRUE(seen.insert(folder.Path()).second) << folder.Utf8();
    }
    const testsupport::TempFolder folder("rm_support");
    kept = folder.Path();
    fs::create_directories(folder.Path("a/b"));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.Path("a/b/c.bin"), "abc"));
    // A folder the test made read-only is removed all the same.
    fs::permissions(folder.Path("a"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempFolder, NamesAreUtf8) {
  const testsupport::TempFolder folder("rm_support");
  const std::string name = "录像 一.tqv";
  ASSERT_TRUE(testsupport::WriteFileBytes(folder.Path(name), "x"));
  EXPECT_EQ(testsupport::ReadFileBytes(folder.Path(name)), "x");
  ASSERT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(testsupport::Utf8Of(fs::directory_iterator(folder.Path())->path().filename()), name);
  EXPECT_EQ(folder.Utf8(name), folder.Utf8() + "/" + name);
}

}  // namespace
