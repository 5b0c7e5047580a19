// The file list's row keys for every name a user can have: a progress line, as the converter
// prints it and the reader decodes it, finds its own row; names that differ only in bytes that
// are not UTF-8 are two rows, and the list shows them with replacement characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <filesystem>
#include <fstream>

#include "filelist/FileRowIndex.h"
#include "filelist/RecordingPaths.h"
#include "kernel/text_conv.h"
#include "tests/support/TempFolder.h"

namespace {

struct KeyCase {
  std::string file;   // the row's file name, as bytes
  std::string shown;  // the name in the converter's progress line, as bytes
};

TEST(RowKey, ProgressLineNameFindsItsRow) {
  std::string cjk;
  for (int i = 0; i < 83; ++i) cjk += "录";
  const std::vector<KeyCase> cases = {
      {"\xd5\xfd\xc3\xc5 01.tqv", "\xd5\xfd\xc3\xc5 01"},
      {"\xd5\xfd\xc3\xc6 01.tqv", "\xd5\xfd\xc3\xc6 01"},
      {"cam\n01.tqv", "cam\\x0a01"},
      {"cam\r\n@@[cv]-boom.tqv", "cam\\x0d\\x0a@@[cv]-boom"},
      {"cam \"01\".tqv", "cam \"01\""},
      {cjk + "ab.tqv", cjk + "ab"},
      {"192.168.1.64_01.tqv", "192.168.1.64_01"},
      {"cam01.part1.tqv", "cam01.part1"},
  };
  CFileRowIndex index;
  for (const KeyCase& c : cases) {
    const std::wstring name = kernel::NarrowToWide(c.file);
    ASSERT_FALSE(index.ContainsName(name)) << c.shown << ": a name of its own";
    index.Append(name);
  }
  for (int row = 0; row < static_cast<int>(cases.size()); ++row) {
    EXPECT_EQ(index.FindStatusRow(kernel::NarrowToWide(cases[row].shown)), row) << cases[row].shown;
  }
  // The two GBK names look alike on screen.
  EXPECT_EQ(kernel::DisplayText(kernel::NarrowToWide(cases[0].file)),
            kernel::DisplayText(kernel::NarrowToWide(cases[1].file)));
  EXPECT_EQ(kernel::DisplayText(kernel::NarrowToWide(cases[0].file)),
            L"\uFFFD\uFFFD\uFFFD\uFFFD 01.tqv");
}

// A name that is not UTF-8 comes from the toolkit's file dialog with replacement characters; the
// exact name is found again in its folder, unless two entries show alike.
TEST(RowKey, NameShownWithReplacementCharactersIsFoundOnDisk) {
  namespace fs = std::filesystem;
  const testsupport::TempFolder temp("rm_rowkey");
  const fs::path& dir = temp.Path();
  const std::string gbk = "\xd5\xfd\xc3\xc5 01.tqv";
  std::ofstream(dir / gbk) << "x";
  const std::wstring folder = kernel::NarrowToWide(dir.native()) + L"/";
  // What the toolkit makes of the bytes.
  const std::wstring fromDialog =
      folder +
      QFile::decodeName(QByteArray(gbk.data(), static_cast<int>(gbk.size()))).toStdWString();
  ASSERT_NE(fromDialog, folder + kernel::NarrowToWide(gbk));
  EXPECT_EQ(ResolveShownPath(fromDialog), folder + kernel::NarrowToWide(gbk));
  EXPECT_EQ(ExpandRecordingPaths({fromDialog}, true, nullptr),
            (std::vector<std::wstring>{folder + kernel::NarrowToWide(gbk)}));

  // A second name that shows alike: no guess is made.
  std::ofstream(dir / "\xd5\xfd\xc3\xc6 01.tqv") << "x";
  EXPECT_EQ(ResolveShownPath(fromDialog), fromDialog);
}

}  // namespace
