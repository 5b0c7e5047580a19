// The kind and size of a file by path and on a descriptor. Built into the Linux and the Windows
// kernel tests; it uses only kernel calls and the standard library.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/file_kind.h"
#include "kernel/file_read.h"
#include "kernel/file_status.h"
#include "kernel/path.h"
#include "kernel/pipe.h"

namespace {

// Each test works in a folder of its own under the system temporary directory, removed again
// afterwards.
class FileStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto base = std::filesystem::temp_directory_path();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The count starts at the steady clock's value and goes up until create_directory makes a new
    // folder. It returns false for a name that already exists, so if rm_status_1000 exists the
    // next try is rm_status_1001.
    for (long long i = stamp;; ++i) {
      m_folder = base / ("rm_status_" + std::to_string(i));
      if (std::filesystem::create_directory(m_folder)) break;
    }
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing when removal fails.
    std::filesystem::remove_all(m_folder, ec);
  }
  // The UTF-8 path of name inside the test's folder.
  std::string PathOf(const std::string& name) const {
    return kernel::JoinPath(m_folder.string(), name);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is used.
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
    return PathOf(name);
  }

  std::filesystem::path m_folder;
};

TEST_F(FileStatusTest, PathsTellKindAndSize) {
  struct Case {
    std::string path;
    kernel::FileKind kind;
    std::int64_t size;  // checked for regular files only
  };
  const Case cases[] = {
      {Write("five.tqv", "12345"), kernel::FileKind::kRegular, 5},
      {Write("empty.tqv", ""), kernel::FileKind::kRegular, 0},
      {m_folder.string(), kernel::FileKind::kFolder, 0},
  };
  for (const Case& c : cases) {
    kernel::FileStatus status;
    // Starting at -1 shows whether a successful call writes to the error.
    int error = -1;
    ASSERT_TRUE(kernel::GetPathStatus(c.path, &status, &error)) << c.path;
    EXPECT_EQ(error, -1) << c.path << ": the error is left as it was";
    EXPECT_EQ(status.kind, c.kind) << c.path;
    if (c.kind == kernel::FileKind::kRegular) {
      EXPECT_EQ(status.size, c.size) << c.path;
    }
  }
}

TEST_F(FileStatusTest, MissingPathsFailWithNoSuchFile) {
  for (const std::string& path :
       {PathOf("missing.tqv"), kernel::JoinPath(PathOf("no folder"), "r.tqv")}) {
    kernel::FileStatus status;
    int error = 0;
    EXPECT_FALSE(kernel::GetPathStatus(path, &status, &error)) << path;
    EXPECT_EQ(error, ENOENT) << path;
    // The error pointer may be left out; the call still reports failure.
    EXPECT_FALSE(kernel::GetPathStatus(path, &status)) << path << ": without an error to fill";
  }
}

TEST_F(FileStatusTest, DescriptorsTellKindAndSize) {
  const std::string path = Write("seven.tqv", "1234567");
  const int fd = kernel::OpenRegularFileForReading(path);
  ASSERT_GE(fd, 0);
  kernel::FileStatus status;
  ASSERT_TRUE(kernel::GetDescriptorStatus(fd, &status));
  EXPECT_EQ(status.kind, kernel::FileKind::kRegular);
  EXPECT_EQ(status.size, 7);
  // The size is the file's now, not when it was opened.
  std::ofstream(path, std::ios::binary | std::ios::app) << "89";
  ASSERT_TRUE(kernel::GetDescriptorStatus(fd, &status));
  EXPECT_EQ(status.size, 9);
  // The descriptor is closed before the pipe part reuses status.
  kernel::CloseReadFile(fd);

  auto pipe = kernel::Pipe::Create();
  // Create's result tests false when no pipe could be made, and the test then stops.
  ASSERT_TRUE(pipe);
  ASSERT_TRUE(kernel::GetDescriptorStatus(pipe->ReadFd(), &status));
  // A pipe's read end is neither a regular file nor a folder, so it reports kOther.
  EXPECT_EQ(status.kind, kernel::FileKind::kOther);
}

}  // namespace
