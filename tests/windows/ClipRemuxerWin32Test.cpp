// ClipRemuxer.exe on Windows: the protocol's CR LF lines and nothing else on its output, exit
// codes, the temporary file renamed into place (also over an earlier output), CJK and spaces in
// names, and a recording past 4 GiB. The AVI files themselves are checked by the end-to-end test
// with ffprobe.
#include <gtest/gtest.h>

#include "SparseRecording.h"
#include "WinTestSupport.h"
#include "kernel/exe_path.h"

namespace {

std::string ClipRemuxer() {
  const auto self = testsupport::PathFromUtf8(kernel::ExecutablePathNarrow());
  return testsupport::Utf8Of(self.parent_path() / L"ClipRemuxer.exe");
}

std::filesystem::path Sample(const char* name) {
  return testsupport::PathFromUtf8(RECMORPH_SAMPLE_DIR) / name;
}

// The "@@[cv]" lines of the output. Every line is checked to be a protocol line ("@@[cv]" or the
// "ClipRemuxer: " summary; the reader's traces and FFmpeg's messages never reach the pipe) and to
// end in exactly one CR LF.
std::vector<std::string> ProtocolLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t lf = output.find('\n', pos);
    if (lf == std::string::npos) lf = output.size();
    std::string line = output.substr(pos, lf - pos);
    pos = lf + 1;
    EXPECT_TRUE(line.rfind("@@[cv]", 0) == 0 || line.rfind("ClipRemuxer: ", 0) == 0) << line;
    EXPECT_TRUE(lf < output.size() && !line.empty() && line.back() == '\r') << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    if (line.rfind("@@[cv]", 0) == 0) lines.push_back(line);
  }
  return lines;
}

bool OnlyAviLeft(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == L".part") return false;
  }
  return true;
}

class ClipRemuxerSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(ClipRemuxerSamples, ConvertsIntoPlaceAndOverAnEarlierOutput) {
  testsupport::TempFolder dir;
  const auto recording = dir.Path() / L"摄像机 一号.tqv";
  const auto avi = dir.Path() / L"摄像机 一号.avi";
  std::filesystem::copy_file(Sample(GetParam()), recording);
  for (int run = 0; run < 2; ++run) {
    const auto r =
        wintest::Run({ClipRemuxer(), testsupport::Utf8Of(recording), testsupport::Utf8Of(avi)});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto lines = ProtocolLines(r.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "@@[cv]+摄像机 一号>##<Progress:100");
    const std::string avih = testsupport::ReadFileBytes(avi);
    ASSERT_GE(avih.size(), 12u);
    EXPECT_EQ(avih.substr(0, 4), "RIFF");
    EXPECT_EQ(avih.substr(8, 4), "AVI ");
    EXPECT_TRUE(OnlyAviLeft(dir.Path()));
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, ClipRemuxerSamples,
                         ::testing::Values("h264_v1.tqv", "h264_v2.tqv", "h264_v3.tqv",
                                           "h265_v2.tqv"));

TEST(ClipRemuxerWin32, FailuresAnswerWithOneErrorLineAndTheirExitCode) {
  testsupport::TempFolder dir;
  const auto recording = dir.Path() / L"cam.tqv";
  std::filesystem::copy_file(Sample("h264_v2.tqv"), recording);
  const std::string before = testsupport::ReadFileBytes(recording);

  // The output may not be the recording itself.
  auto r =
      wintest::Run({ClipRemuxer(), testsupport::Utf8Of(recording), testsupport::Utf8Of(recording)});
  EXPECT_EQ(r.exitCode, 1);
  auto lines = ProtocolLines(r.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("@@[cv]-", 0), 0u) << lines.back();
  EXPECT_EQ(testsupport::ReadFileBytes(recording), before);

  r = wintest::Run({ClipRemuxer(), testsupport::Utf8Of(dir.Path() / L"missing.tqv"),
                    testsupport::Utf8Of(dir.Path() / L"missing.avi")});
  EXPECT_EQ(r.exitCode, 1);
  lines = ProtocolLines(r.output);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("@@[cv]-", 0), 0u);

  r = wintest::Run({ClipRemuxer(), testsupport::Utf8Of(recording)});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(OnlyAviLeft(dir.Path()));
}

// With the size in 32 bits the percentages would come out of a 20-byte-or-so "size"; counted in
// 64 bits they climb through the middle of the file.
TEST(ClipRemuxerWin32, ProgressOfARecordingPastFourGiB) {
  testsupport::TempFolder dir;
  const auto recording = dir.Path() / L"big.tqv";
  ASSERT_TRUE(wintest::WriteSparseRecording(recording.wstring()));
  const auto r = wintest::Run(
      {ClipRemuxer(), testsupport::Utf8Of(recording), testsupport::Utf8Of(dir.Path() / L"big.avi")},
      std::chrono::minutes(5));
  ASSERT_TRUE(r.started);
  const auto lines = ProtocolLines(r.output);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@@[cv]+big>##<Progress:50"), lines.end())
      << r.output;
  // The recording holds no video, so the run fails after reading all of it.
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
