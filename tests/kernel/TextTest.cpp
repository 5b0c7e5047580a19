#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "kernel/escaped_text.h"
#include "kernel/file_delete.h"
#include "kernel/ole_string.h"
#include "kernel/text_conv.h"

namespace {

TEST(OleString, KeepsLengthAndEmbeddedZeros) {
  const wchar_t text[] = L"a\0b\u5f55";
  BSTR s = SysAllocStringLen(text, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 4u);
  EXPECT_EQ(std::wstring(s, 4), std::wstring(text, 4));
  EXPECT_EQ(s[4], L'\0');
  SysFreeString(s);
  SysFreeString(nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  BSTR zeros = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(std::wstring(zeros, 3), std::wstring(3, L'\0'));
  SysFreeString(zeros);
}

struct WideCase {
  std::wstring wide;
  std::string narrow;
};

void PrintTo(const WideCase& c, std::ostream* os) {
  *os << '"' << c.narrow << '"';
}

class TextRoundTrip : public ::testing::TestWithParam<WideCase> {};

TEST_P(TextRoundTrip, BothWays) {
  const auto narrow = kernel::WideToNarrow(GetParam().wide);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(*narrow, GetParam().narrow);
  EXPECT_EQ(kernel::NarrowToWide(GetParam().narrow), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(Table, TextRoundTrip,
                         ::testing::Values(WideCase{L"", ""}, WideCase{L"cam01.tqv", "cam01.tqv"},
                                           WideCase{L"\u00e9", "\xc3\xa9"},
                                           WideCase{L"\u9519\u8bef", "\xe9\x94\x99\xe8\xaf\xaf"},
                                           WideCase{L"\U0001F600", "\xf0\x9f\x98\x80"}));

// Names as they stand on disk: each must come back byte for byte from wide text.
TEST(TextConv, EveryNameSurvivesTheRoundTrip) {
  std::string cjk255;
  for (int i = 0; i < 85; ++i) cjk255 += "\xe5\xbd\x95";  // 录, 3 bytes each
  const std::string names[] = {
      "\xc2\xbc\xcf\xf1.tqv",     // GBK for 录像: a valid pair, then two stray bytes
      "\xd5\xfd\xc3\xc5 01.tqv",  // GBK throughout
      "a\x80z",
      "\xc0\xaf",
      "\xe9\x94",      // stray, overlong, cut short
      "\xed\xb2\x80",  // an encoded surrogate
      "cam\n01.tqv",
      "cam \"01\".tqv",  // LF, quotes
      "192.168.1.64_01.tqv",
      "cam01.part1.tqv",  // dotted addresses and parts
      cjk255,
  };
  for (const std::string& name : names) {
    const std::wstring wide = kernel::NarrowToWide(name);
    EXPECT_EQ(kernel::WideToNarrow(wide), name) << name;
  }
  // Undecodable bytes are carried, and shown as replacement characters.
  const std::wstring a = kernel::NarrowToWide("a\x80z");
  EXPECT_EQ(a, std::wstring(L"a") + static_cast<wchar_t>(0xDC80) + L"z");
  EXPECT_EQ(kernel::DisplayText(a), L"a\uFFFDz");
  EXPECT_EQ(kernel::WideToNarrowLossy(a), "a\xef\xbf\xbdz");
  // Two names that differ only in their undecodable bytes are two names.
  const std::wstring gbk1 = kernel::NarrowToWide("\xd5\xfd.tqv");
  const std::wstring gbk2 = kernel::NarrowToWide("\xd5\xfe.tqv");
  EXPECT_NE(gbk1, gbk2);
  EXPECT_EQ(kernel::DisplayText(gbk1), kernel::DisplayText(gbk2));
}

TEST(TextConv, ValuesWithoutAnyFormAreRefusedOrReplaced) {
  EXPECT_FALSE(kernel::WideToNarrow(std::wstring(1, static_cast<wchar_t>(0xD800))).has_value());
  EXPECT_FALSE(kernel::WideToNarrow(std::wstring(1, static_cast<wchar_t>(0xDC7F))).has_value());
  EXPECT_FALSE(kernel::WideToNarrow(std::wstring(1, static_cast<wchar_t>(0x110000))).has_value());
  const std::wstring bad = std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"\u9519" +
                           static_cast<wchar_t>(0x110000);
  EXPECT_EQ(kernel::WideToNarrowLossy(bad), "a\xef\xbf\xbd\xe9\x94\x99\xef\xbf\xbd");
  EXPECT_EQ(kernel::DisplayText(bad), L"a\uFFFD\u9519\uFFFD");
}

TEST(FileDelete, RemovesAFileAndReportsAMissingOne) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("rm_kernel_delete_" + std::to_string(::getpid()) + "_\u5f55.h265");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(kernel::DeleteFileWide(kernel::NarrowToWide(path.string())));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(kernel::DeleteFileNarrow(path.string()));
}

// Control characters in a name are shown escaped, so that a name cannot split a line of output
// or drive the terminal; everything else passes byte for byte.
TEST(EscapeControls, ShowsControlCharactersEscapedAndKeepsEverythingElse) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"cam01.tqv", "cam01.tqv"},
      {"new\nline.tqv", "new\\nline.tqv"},
      {"a\tb\rc", "a\\tb\\rc"},
      {"\x1b[31mred\x1b[0m.tqv", "\\x1b[31mred\\x1b[0m.tqv"},
      {std::string("nul\0bel\a\x7f", 9), "nul\\x00bel\\x07\\x7f"},
      {"csi\xc2\x9b"
       "2J \xc2\x80 \xc2\x9f",
       "csi\\u009b2J \\u0080 \\u009f"},
      {"\xc2\xa0nbsp \xc2", "\xc2\xa0nbsp \xc2"},  // U+00A0 and a cut sequence stay
      {"录像 é.tqv", "录像 é.tqv"},
      {"C:\\rec\\a.tqv", "C:\\rec\\a.tqv"},  // the backslash is kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kernel::EscapeControls(c.text), c.shown) << c.shown;
}

}  // namespace
