// Splitting and joining paths in both syntaxes. The functions are pure, so both syntaxes are
// checked on every platform; this file is built into the Linux and the Windows kernel tests.
#include <gtest/gtest.h>

#include <string>

#include "kernel/path.h"
#include "kernel/path_syntax.h"
#include "kernel/text_conv.h"

namespace {

// One row of the split table: the path, and the folder and name it must split into under the given
// syntax; syntaxName is used only when gtest prints the row.
struct SplitCase {
  const char* syntaxName;
  const kernel::PathSyntax* syntax;
  std::string path;
  std::string folder;  // FolderOf(path)
  std::string name;    // FileNameOf(path)
};

// gtest finds this by argument lookup, so a failing row is reported by its syntax and path and not
// as the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.syntaxName << " \"" << c.path << '"';
}

// These are pointers so that they can sit in the aggregate rows below and be copied along with
// them.
const kernel::PathSyntax* const kPosix = &kernel::kPosixPathSyntax;
const kernel::PathSyntax* const kWindows = &kernel::kWindowsPathSyntax;

class PathSplit : public ::testing::TestWithParam<SplitCase> {};

// Each row is checked four ways (narrow and wide, folder and name), and the two parts are then
// joined back into the path.
TEST_P(PathSplit, FolderKeepsItsSeparatorAndNameIsTheRest) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(kernel::FolderOf(c.path, *c.syntax), c.folder);
  EXPECT_EQ(kernel::FileNameOf(c.path, *c.syntax), c.name);
  // The wide forms split at the same places.
  EXPECT_EQ(kernel::FolderOf(kernel::NarrowToWide(c.path), *c.syntax),
            kernel::NarrowToWide(c.folder));
  EXPECT_EQ(kernel::FileNameOf(kernel::NarrowToWide(c.path), *c.syntax),
            kernel::NarrowToWide(c.name));
  // Joining the two parts again gives the path back.
  if (!c.name.empty()) {
    EXPECT_EQ(kernel::JoinPath(c.folder, c.name, *c.syntax), c.path);
  }
}

// The folder runs up to and including the last separator, or covers a whole root. Under POSIX only
// '/' separates. Under Windows both '\' and '/' do, even mixed in one path. A Windows root such as
// C:, \\srv\share, \\?\UNC\srv\share or \\.\NUL comes back whole as the folder, with an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplit,
    ::testing::Values(
        SplitCase{"posix", kPosix, "r.csv", "", "r.csv"},
        SplitCase{"posix", kPosix, "/cases/r.csv", "/cases/", "r.csv"},
        SplitCase{"posix", kPosix, "/r.csv", "/", "r.csv"},
        SplitCase{"posix", kPosix, "/", "/", ""},
        SplitCase{"posix", kPosix, "cases/sub/", "cases/sub/", ""},
        SplitCase{"posix", kPosix, "//srv/r.csv", "//srv/", "r.csv"},
        // A backslash is an ordinary character of a POSIX name; so is a drive-like prefix.
        SplitCase{"posix", kPosix, "/cases/a\\b.csv", "/cases/", "a\\b.csv"},
        SplitCase{"posix", kPosix, "C:r.csv", "", "C:r.csv"},
        SplitCase{"posix", kPosix, "/录像 文件夹/报告.csv", "/录像 文件夹/", "报告.csv"},
        SplitCase{"windows", kWindows, "r.csv", "", "r.csv"},
        SplitCase{"windows", kWindows, "C:\\cases\\r.csv", "C:\\cases\\", "r.csv"},
        SplitCase{"windows", kWindows, "C:/cases/r.csv", "C:/cases/", "r.csv"},
        SplitCase{"windows", kWindows, "C:\\cases/sub\\r.csv", "C:\\cases/sub\\", "r.csv"},
        SplitCase{"windows", kWindows, "C:\\r.csv", "C:\\", "r.csv"},
        SplitCase{"windows", kWindows, "C:\\", "C:\\", ""},
        SplitCase{"windows", kWindows, "C:r.csv", "C:", "r.csv"},
        SplitCase{"windows", kWindows, "C:", "C:", ""},
        SplitCase{"windows", kWindows, "\\r.csv", "\\", "r.csv"},
        SplitCase{"windows", kWindows, "cases\\r.csv", "cases\\", "r.csv"},
        SplitCase{"windows", kWindows, "\\\\srv\\share\\r.csv", "\\\\srv\\share\\", "r.csv"},
        SplitCase{"windows", kWindows, "\\\\srv\\share\\a\\r.csv", "\\\\srv\\share\\a\\", "r.csv"},
        // A share is a root: nothing of it is a file name.
        SplitCase{"windows", kWindows, "\\\\srv\\share", "\\\\srv\\share", ""},
        SplitCase{"windows", kWindows, "//srv/share/r.csv", "//srv/share/", "r.csv"},
        SplitCase{"windows", kWindows, "\\\\?\\C:\\cases\\r.csv", "\\\\?\\C:\\cases\\", "r.csv"},
        SplitCase{"windows", kWindows, "\\\\?\\C:\\r.csv", "\\\\?\\C:\\", "r.csv"},
        SplitCase{"windows", kWindows, "\\\\?\\UNC\\srv\\share\\r.csv", "\\\\?\\UNC\\srv\\share\\",
                  "r.csv"},
        SplitCase{"windows", kWindows, "\\\\?\\UNC\\srv\\share", "\\\\?\\UNC\\srv\\share", ""},
        SplitCase{"windows", kWindows, "\\\\.\\pipe\\name", "\\\\.\\pipe\\", "name"},
        SplitCase{"windows", kWindows, "\\\\.\\NUL", "\\\\.\\NUL", ""},
        SplitCase{"windows", kWindows, "C:\\录像 文件夹\\报告.csv", "C:\\录像 文件夹\\",
                  "报告.csv"},
        // The bytes of a multi-byte character are never taken for separators.
        SplitCase{"windows", kWindows, "Z:\\a\\\xe6\x8a\xa5.csv", "Z:\\a\\", "\xe6\x8a\xa5.csv"}));

// One row of the join table: folder plus name must give joined, in both the narrow and the wide
// form.
struct JoinCase {
  const char* syntaxName;
  const kernel::PathSyntax* syntax;
  std::string folder;
  std::string name;
  std::string joined;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
  *os << c.syntaxName << " \"" << c.folder << "\" + \"" << c.name << '"';
}

class PathJoin : public ::testing::TestWithParam<JoinCase> {};

// The joiner is added only when the folder is not empty and does not already end in a separator:
// "/cases" + "r.csv" gets '/', while "/cases/" gets nothing.
TEST_P(PathJoin, AddsTheJoinerOnlyWhereNeeded) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(kernel::JoinPath(c.folder, c.name, *c.syntax), c.joined);
  EXPECT_EQ(
      kernel::JoinPath(kernel::NarrowToWide(c.folder), kernel::NarrowToWide(c.name), *c.syntax),
      kernel::NarrowToWide(c.joined));
}

// The syntaxes differ on "C:". POSIX treats it as an ordinary folder and adds '/', while Windows
// treats it as a drive-relative root and adds nothing. A Windows folder that ends in '/' gets no
// backslash, and the share root \\srv\share does get one.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathJoin,
    ::testing::Values(JoinCase{"posix", kPosix, "", "r.csv", "r.csv"},
                      JoinCase{"posix", kPosix, "/cases", "r.csv", "/cases/r.csv"},
                      JoinCase{"posix", kPosix, "/cases/", "r.csv", "/cases/r.csv"},
                      JoinCase{"posix", kPosix, "/", "r.csv", "/r.csv"},
                      JoinCase{"posix", kPosix, "C:", "r.csv", "C:/r.csv"},
                      JoinCase{"windows", kWindows, "", "r.csv", "r.csv"},
                      JoinCase{"windows", kWindows, "C:\\cases", "r.csv", "C:\\cases\\r.csv"},
                      JoinCase{"windows", kWindows, "C:\\cases\\", "r.csv", "C:\\cases\\r.csv"},
                      JoinCase{"windows", kWindows, "C:/cases/", "r.csv", "C:/cases/r.csv"},
                      JoinCase{"windows", kWindows, "C:", "r.csv", "C:r.csv"},
                      JoinCase{"windows", kWindows, "\\\\srv\\share", "r.csv",
                               "\\\\srv\\share\\r.csv"}));

TEST(PathRoot, LengthOfEachKindOfRoot) {
  EXPECT_EQ(kernel::PathRootLength("cases/r.csv", kernel::kPosixPathSyntax), 0u);
  EXPECT_EQ(kernel::PathRootLength("/cases/r.csv", kernel::kPosixPathSyntax), 1u);
  EXPECT_EQ(kernel::PathRootLength("cases\\r.csv", kernel::kWindowsPathSyntax), 0u);
  EXPECT_EQ(kernel::PathRootLength("C:\\cases", kernel::kWindowsPathSyntax), 3u);
  EXPECT_EQ(kernel::PathRootLength("c:cases", kernel::kWindowsPathSyntax), 2u);
  EXPECT_EQ(kernel::PathRootLength("\\cases", kernel::kWindowsPathSyntax), 1u);
  EXPECT_EQ(kernel::PathRootLength("\\\\srv\\share\\cases", kernel::kWindowsPathSyntax), 12u);
  EXPECT_EQ(kernel::PathRootLength("\\\\?\\D:\\cases", kernel::kWindowsPathSyntax), 7u);
  EXPECT_EQ(kernel::PathRootLength(L"\\\\?\\unc\\srv\\share\\cases", kernel::kWindowsPathSyntax),
            18u);
  // "1:" is no drive.
  EXPECT_EQ(kernel::PathRootLength("1:\\cases", kernel::kWindowsPathSyntax), 0u);
}

// The form in which a long path goes to the system's file calls on Windows.
TEST(ExtendedLengthPath, PrefixesDrivesAndSharesOnly) {
  // Forward slashes become backslashes in the result. d:/cases/day 1/r.csv gives \\?\d:\cases\day
  // 1\r.csv, and //server/share/cam.tqv has its two leading slashes replaced by \\?\UNC\.
  const struct {
    const wchar_t* full;
    const wchar_t* extended;
  } cases[] = {
      {L"C:\\cases\\r.csv", L"\\\\?\\C:\\cases\\r.csv"},
      {L"d:/cases/day 1/r.csv", L"\\\\?\\d:\\cases\\day 1\\r.csv"},
      {L"\\\\server\\share\\folder\\cam.tqv", L"\\\\?\\UNC\\server\\share\\folder\\cam.tqv"},
      {L"//server/share/cam.tqv", L"\\\\?\\UNC\\server\\share\\cam.tqv"},
      // Already extended, a device, or not a full path: unchanged.
      {L"\\\\?\\C:\\cases\\r.csv", L"\\\\?\\C:\\cases\\r.csv"},
      {L"\\\\?\\UNC\\server\\share\\cam.tqv", L"\\\\?\\UNC\\server\\share\\cam.tqv"},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
      {L"cases\\r.csv", L"cases\\r.csv"},
      {L"C:r.csv", L"C:r.csv"},
      {L"\\cases\\r.csv", L"\\cases\\r.csv"},
      {L"1:\\cases", L"1:\\cases"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    // The failing input is streamed in narrow form. The lossy converter is used so that the
    // message can still be printed when the text has no exact narrow form.
    EXPECT_EQ(kernel::ExtendedLengthPath(c.full), c.extended) << kernel::WideToNarrowLossy(c.full);
  }
}

// These calls take no syntax argument and are compared against PlatformPathSyntax. The non-ASCII
// folder and file names check the platform split on multi-byte text.
TEST(PlatformPaths, SplitAndJoinInThePlatformsOwnSyntax) {
  const kernel::PathSyntax& own = kernel::PlatformPathSyntax();
  // The platform's separators are the ones kPathSeparators names.
  EXPECT_EQ(kernel::NarrowToWide(kernel::kPathSeparators), std::wstring(own.separators));
  // The joiner that JoinPath inserts must be kPathSeparator.
  EXPECT_EQ(own.joiner, kernel::kPathSeparator);
  const std::string path = kernel::JoinPath(kernel::JoinPath("cases", "录像"), "报告.csv");
  EXPECT_EQ(kernel::FileNameOf(path), "报告.csv");
  // FolderOf keeps the trailing separator, so the expected folder is the joined "cases" and "录像"
  // plus the first platform separator.
  EXPECT_EQ(kernel::FolderOf(path), kernel::JoinPath("cases", "录像") + kernel::kPathSeparators[0]);
  EXPECT_EQ(kernel::FileNameOf(kernel::NarrowToWide(path)), L"报告.csv");
}

}  // namespace
