// The texts the engine builds: command lines, output paths, timestamps, watchdog texts.
#include <gtest/gtest.h>

#include "conversion/ConverterCommand.h"
#include "conversion/FormatLocalTimestamp.h"
#include "conversion/WatchdogText.h"

namespace {

// The command line has two spaces after "-i", while argv holds "-i" as an element of its own; the
// tool path stays unquoted even though it contains a space.
TEST(ConverterCommand, FfmpegLineHasTwoSpacesAfterDashI) {
  const auto c =
      BuildFfmpegCommand(L"/opt/rec tools/ffmpeg", L"/rec/cam01.tqv.h265", L"/rec/cam01.avi");
  EXPECT_EQ(c.commandLine,
            L"/opt/rec tools/ffmpeg -i  \"/rec/cam01.tqv.h265\" \"/rec/cam01.avi\" -y");
  EXPECT_EQ(c.argv, (std::vector<std::wstring>{L"/opt/rec tools/ffmpeg", L"-i",
                                               L"/rec/cam01.tqv.h265", L"/rec/cam01.avi", L"-y"}));
}

TEST(ConverterCommand, ClipRemuxerLineQuotesOnlyInputAndOutput) {
  const auto c =
      BuildClipRemuxerCommand(L"/opt/rec tools/ClipRemuxer", L"/rec/cam01.tqv", L"/rec/cam01.avi");
  // Only input and output are quoted in the line; argv has no quotes at all.
  EXPECT_EQ(c.commandLine, L"/opt/rec tools/ClipRemuxer \"/rec/cam01.tqv\" \"/rec/cam01.avi\"");
  EXPECT_EQ(c.argv, (std::vector<std::wstring>{L"/opt/rec tools/ClipRemuxer", L"/rec/cam01.tqv",
                                               L"/rec/cam01.avi"}));
}

TEST(ConverterCommand, ToolFolderIsCutAtTheLastSlash) {
  EXPECT_EQ(ToolFolderOf(L"/usr/lib/rec morph/RecMorph"), L"/usr/lib/rec morph");
  // With no slash the folder is empty, not ".".
  EXPECT_EQ(ToolFolderOf(L"RecMorph"), L"");
  EXPECT_EQ(ClipRemuxerPathIn(L"/opt/x"), L"/opt/x/ClipRemuxer");
}

TEST(FormatLocalTimestamp, FourDigitMilliseconds) {
  std::wstring s = L"old content";
  // The call replaces the old content of s; milliseconds are padded to four digits, so 42 gives
  // "0042" and 999 gives "0999".
  FormatLocalTimestamp(s, kernel::LocalTime{2018, 5, 3, 14, 7, 9, 42});
  EXPECT_EQ(s, L"2018-05-03 14:07:09.0042");
  FormatLocalTimestamp(s, kernel::LocalTime{2026, 12, 31, 23, 59, 58, 999});
  EXPECT_EQ(s, L"2026-12-31 23:59:58.0999");
}

// e is the value passed to WatchdogMarker, and marker is the text expected back.
struct WatchdogCase {
  std::int64_t e;
  const wchar_t* marker;
};

class WatchdogTexts : public ::testing::TestWithParam<WatchdogCase> {};

TEST_P(WatchdogTexts, MarkerIsRPlusOneDashesAndAnArrowHead) {
  EXPECT_EQ(WatchdogMarker(GetParam().e), GetParam().marker);
}

// Worked cases: 1 gives two dashes, 3 gives four and 119 gives ten, while 60, 120, 0 and -3 each
// give a lone "->".
INSTANTIATE_TEST_SUITE_P(Table, WatchdogTexts,
                         ::testing::Values(WatchdogCase{3, L"---->"}, WatchdogCase{60, L"->"},
                                           WatchdogCase{119, L"---------->"},
                                           WatchdogCase{120, L"->"}, WatchdogCase{1, L"-->"},
                                           WatchdogCase{0, L"->"}, WatchdogCase{-3, L"->"}));

TEST(WatchdogTexts, MinuteLine) {
  // The line ends with a space after "...", and seconds are printed without padding.
  EXPECT_EQ(WatchdogMinuteLine(L"clip01", 60), L"转码任务[clip01]已转码 60 S ... ");
  EXPECT_EQ(WatchdogMinuteLine(L"clip01", 120), L"转码任务[clip01]已转码 120 S ... ");
}

}  // namespace
