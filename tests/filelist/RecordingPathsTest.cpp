// Folders named or dropped: every *.tqv below them, in path order, each folder entered once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "filelist/RecordingPaths.h"

namespace {

// Each test gets a fresh temporary root. The helpers build files and links under it, and Expand
// turns ExpandRecordingPaths' wide absolute answers back into root-relative narrow paths.
class RecordingPathsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root_.isValid()); }
  void MakeFile(const QString& relative) {
    const QString path = root_.filePath(relative);
    // mkpath creates every missing parent folder; opening for writing then creates the file,
    // empty.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void Link(const QString& target, const QString& relative) {
    // symlink stores the target exactly as given, so a relative target such as "../b" is resolved
    // from the link's own folder.
    ASSERT_EQ(symlink(target.toStdString().c_str(), Path(relative).c_str()), 0);
  }
  std::string Path(const QString& relative) const { return root_.filePath(relative).toStdString(); }
  std::wstring WPath(const QString& relative) const {
    return root_.filePath(relative).toStdWString();
  }
  // The answers, relative to the root.
  std::vector<std::string> Expand(const std::vector<QString>& names, bool onlyTqv,
                                  std::vector<std::wstring>* rejected = nullptr) const {
    std::vector<std::wstring> wide;
    for (const QString& n : names) wide.push_back(root_.filePath(n).toStdWString());
    std::vector<std::string> out;
    const std::string prefix = root_.path().toStdString() + "/";
    for (const std::wstring& p : ExpandRecordingPaths(wide, onlyTqv, rejected)) {
      std::string s = QString::fromStdWString(p).toStdString();
      // Only answers under the root lose the prefix, so "<root>/top/a.tqv" becomes "top/a.tqv";
      // any other answer stays absolute and shows up as a mismatch.
      out.push_back(s.rfind(prefix, 0) == 0 ? s.substr(prefix.size()) : s);
    }
    return out;
  }

  QTemporaryDir root_;
};

TEST_F(RecordingPathsTest, FolderBringsEveryTqvBelowItInPathOrder) {
  for (const char* f :
       {"top/z.tqv", "top/b/2.TQV", "top/b/1.tqv", "top/a/deep/er/x.tqv", "top/a.tqv",
        "top/a b/y.tqv", "top/b/notes.txt", "top/b/c.tqv.txt", "outside/o.tqv"}) {
    MakeFile(f);
  }
  // A FIFO named .tqv is not a regular file, and it is left out of the expected list.
  ASSERT_EQ(mkfifo(Path("top/b/fifo.tqv").c_str(), 0600), 0);
  // A link back up the tree, a link to a folder walked anyway, a link to a folder outside and a
  // link to a file.
  Link(root_.filePath("top"), "top/a/deep/loop");
  Link("../b", "top/a/tob");
  Link(root_.filePath("outside"), "top/out");
  Link(root_.filePath("top/z.tqv"), "top/b/linked.tqv");

  // The order is plain byte order of the paths: "a b/" comes before "a.tqv", which comes before
  // "a/", because space < '.' < '/'. 2.TQV is listed, so the suffix test ignores case; top/b
  // appears once, not again under tob, and the loop adds nothing.
  const std::vector<std::string> expected{"top/a b/y.tqv", "top/a.tqv",   "top/a/deep/er/x.tqv",
                                          "top/b/1.tqv",   "top/b/2.TQV", "top/b/linked.tqv",
                                          "top/out/o.tqv", "top/z.tqv"};
  EXPECT_EQ(Expand({"top"}, true), expected);
  // Both settings give the same folder expansion.
  EXPECT_EQ(Expand({"top"}, false), expected);  // the file rule is for named files only
}

TEST_F(RecordingPathsTest, NamedEntriesKeepTheirOrderAndNonRegularFilesAreRejected) {
  MakeFile("r/b.tqv");
  MakeFile("r/sub/a.tqv");
  MakeFile("r/notes.txt");
  ASSERT_EQ(mkfifo(Path("r/pipe.tqv").c_str(), 0600), 0);
  MakeFile("empty/none.txt");
  std::vector<std::wstring> rejected;
  // Named entries keep their order, and a folder expands in its own place. The FIFO, the folder
  // with no .tqv, and the missing path go to rejected, in the order given.
  EXPECT_EQ(Expand({"r/notes.txt", "r", "r/pipe.tqv", "empty", "missing.tqv"}, false, &rejected),
            (std::vector<std::string>{"r/notes.txt", "r/b.tqv", "r/sub/a.tqv"}));
  EXPECT_EQ(rejected,
            (std::vector<std::wstring>{WPath("r/pipe.tqv"), WPath("empty"), WPath("missing.tqv")}));
  // Only *.tqv when dropped.
  EXPECT_EQ(Expand({"r/notes.txt", "r/b.tqv"}, true), (std::vector<std::string>{"r/b.tqv"}));
}

TEST_F(RecordingPathsTest, ALoopOfLinksEndsAndAnUnreadableFolderIsPassedOver) {
  MakeFile("t/x/1.tqv");
  MakeFile("t/y/2.tqv");
  Link(root_.filePath("t/y"), "t/x/toy");
  // x and y link to each other, yet each .tqv comes back once.
  Link(root_.filePath("t/x"), "t/y/tox");
  MakeFile("t/locked/3.tqv");
  ASSERT_EQ(chmod(Path("t/locked").c_str(), 0), 0);
  const std::vector<std::string> found = Expand({"t"}, true);
  // The mode is restored before the checks, so the folder can still be removed when the test
  // fails.
  chmod(Path("t/locked").c_str(), 0700);
  // Root may read any folder; then the locked one counts too.
  std::vector<std::string> expected{"t/x/1.tqv", "t/y/2.tqv"};
  // "t/locked" sorts before "t/x" because 'l' < 'x', so it goes at the front.
  if (geteuid() == 0) expected.insert(expected.begin(), "t/locked/3.tqv");
  EXPECT_EQ(found, expected);
}

}  // namespace
