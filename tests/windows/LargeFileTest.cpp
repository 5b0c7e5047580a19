// Recordings past 4 GiB: the reader walks every frame to the one beyond offset 4 GiB, and the
// file's size is taken in 64 bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SparseRecording.h"
#include "WinTestSupport.h"
#include "recording/TQVFileReader.h"

namespace {

TEST(LargeRecording, ReaderReachesTheFrameBeyondFourGiB) {
  testsupport::TempFolder dir;
  const auto path = dir.Path() / L"大 录像.tqv";
  ASSERT_TRUE(wintest::WriteSparseRecording(path.wstring()));
  struct stat st {};
  ASSERT_EQ(::stat(testsupport::Utf8Of(path).c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), wintest::kTailOffset + 20);

  CTQVFileReader reader;
  ASSERT_TRUE(reader.OpenTQVFile(testsupport::Utf8Of(path).c_str()));
  std::int32_t type = 0;
  std::uint64_t stamp = 0;
  std::int32_t length = 0;
  std::uint8_t* payload = nullptr;
  int frames = 0;
  std::string tail;
  while (reader.ReadFrame(type, stamp, length, payload)) {
    ++frames;
    if (type == 33) tail.assign(reinterpret_cast<char*>(payload), static_cast<std::size_t>(length));
    delete[] payload;
    payload = nullptr;
  }
  reader.CloseTQVFile();
  EXPECT_EQ(frames, wintest::kBigFrames + 1);
  EXPECT_EQ(stamp, wintest::kTailStamp);
  EXPECT_EQ(tail, "TAIL");
}

}  // namespace
