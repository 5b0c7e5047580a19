// The two real routes behind the route interface, on their own and in the row loop: what each
// answers at every step, which route the chooser picks, and what each leaves of the side file and
// of an earlier AVI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "conversion/ClipRemuxerRoute.h"
#include "conversion/FfmpegRoute.h"
#include "conversion/OutputBackup.h"
#include "conversion/RouteChoice.h"
#include "conversion/RunningConverter.h"
#include "kernel/text_conv.h"
#include "recording/ProbeTarget.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::wstring W(const std::string& s) {
  return kernel::NarrowToWide(s);
}

class RealRouteTest : public EngineTest {
 protected:
  RouteRow Row(const std::string& file) const {
    const std::string base = file.substr(0, file.rfind('.'));
    return RouteRow{W(file), W(RecDir() + "/" + file), W(RecDir() + "/" + base + ".avi")};
  }
  std::string Avi() const { return RecDir() + "/cam.avi"; }
  std::string Hidden() const {
    return kernel::WideToNarrow(COutputBackup::BackupPathFor(W(Avi()))).value();
  }
  std::string SideFile() const { return RecDir() + "/cam.tqv.h265"; }
  // The route as the chooser makes it for a sound recording of pictures pictures.
  CFfmpegRoute Ffmpeg(bool sideFileWritten, std::int64_t pictures = 3) const {
    RecordingFacts probed;
    probed.pictures = pictures;
    probed.startSize = RecordingSize();
    probed.size = probed.startSize;
    return Ffmpeg(sideFileWritten, probed);
  }
  CFfmpegRoute Ffmpeg(bool sideFileWritten, const RecordingFacts& probed) const {
    return CFfmpegRoute(W(ToolDir() + "/ClipRemuxer"), W(ToolDir() + "/ffmpeg"), Row("cam.tqv"),
                        W(SideFile()), sideFileWritten, probed);
  }
  // The size of cam.tqv now, -1 when there is none.
  std::int64_t RecordingSize() const {
    std::error_code ec;
    const auto size = fs::file_size(RecDir() + "/cam.tqv", ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
  }
  // The names in the recordings folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(RecDir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RealRouteTest, ClipRemuxerRouteHandsTheWholeRecordingToClipRemuxerOnThePipe) {
  CClipRemuxerRoute route(W(ToolDir() + "/ClipRemuxer"), Row("cam.tqv"));
  EXPECT_EQ(route.ReportName(), L"ClipRemuxer");
  EXPECT_EQ(route.CheckBeforeLaunch(), L"");
  const ConverterCommand command = route.Command();
  const ConverterCommand expected =
      BuildClipRemuxerCommand(W(ToolDir() + "/ClipRemuxer"), W(RecDir() + "/cam.tqv"), W(Avi()));
  EXPECT_EQ(command.commandLine, expected.commandLine);
  EXPECT_EQ(command.argv, expected.argv);
  EXPECT_TRUE(route.SpeaksProtocol());

  // An AVI that an earlier ffmpeg run left moved aside is put back before ClipRemuxer starts.
  Put(Hidden(), "earlier");
  Put(Avi(), "trunc");
  EXPECT_TRUE(route.KeepEarlierOutput());
  EXPECT_EQ(Slurp(Avi()), "earlier");
  EXPECT_FALSE(fs::exists(Hidden()));

  // What ClipRemuxer said of the AVI at the output path is the verdict.
  AviFacts said;
  ASSERT_TRUE(TakeAviFact("avi H264 320x240, 20 frames, 0.800 s, 7 bytes", said));
  said.sha256 = std::string(64, 'a');
  CRunningConverter converter(200ms);
  const OutputCheck check = route.CheckOutput(converter, said);
  EXPECT_TRUE(check.sound);
  EXPECT_EQ(check.facts.sha256, said.sha256);
  EXPECT_TRUE(Calls().empty());  // no read-back ran

  // Finish touches nothing: the side file stays, and so does the AVI, whatever the outcome.
  Put(SideFile(), "stream");
  route.Finish(false);
  EXPECT_TRUE(fs::exists(SideFile()));
  EXPECT_EQ(Slurp(Avi()), "earlier");
}

// A ClipRemuxer that exits 0 without reading back the file that stands at the output path proves
// nothing of it: it may be an earlier run's AVI, or nothing at all.
struct UnprovenOutputCase {
  const char* label;
  const char* avi;   // the output path's content; null: nothing there
  const char* said;  // ClipRemuxer's description; null: none
  bool sha256;       // whether it gave the SHA-256
  const char* failure;
};

void PrintTo(const UnprovenOutputCase& c, std::ostream* os) {
  *os << c.label;
}

class ClipRemuxerRouteUnproven : public RealRouteTest,
                                 public ::testing::WithParamInterface<UnprovenOutputCase> {};

TEST_P(ClipRemuxerRouteUnproven, IsNotSound) {
  const UnprovenOutputCase& c = GetParam();
  if (c.avi != nullptr) Put(Avi(), c.avi);
  AviFacts said;
  if (c.said != nullptr) {
    ASSERT_TRUE(TakeAviFact(c.said, said));
  }
  if (c.sha256) said.sha256 = std::string(64, 'a');
  CClipRemuxerRoute route(W(ToolDir() + "/ClipRemuxer"), Row("cam.tqv"));
  CRunningConverter converter(200ms);
  const OutputCheck check = route.CheckOutput(converter, said);
  EXPECT_FALSE(check.sound);
  EXPECT_EQ(check.facts.failure, c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipRemuxerRouteUnproven,
    ::testing::Values(UnprovenOutputCase{"nothing said, nothing written", nullptr, nullptr, false,
                                         "没有读回输出文件的结果"},
                      UnprovenOutputCase{"nothing said over an earlier AVI", "earlier", nullptr,
                                         false, "没有读回输出文件的结果"},
                      UnprovenOutputCase{"no digest", "earlier",
                                         "avi H264 320x240, 20 frames, 0.800 s, 7 bytes", false,
                                         "没有读回输出文件的结果"},
                      UnprovenOutputCase{"facts but no file", nullptr,
                                         "avi H264 320x240, 20 frames, 0.800 s, 7 bytes", true,
                                         "没有输出文件"},
                      UnprovenOutputCase{"facts of another file", "earlier AVI",
                                         "avi H264 320x240, 20 frames, 0.800 s, 7 bytes", true,
                                         "输出文件与读回的结果不符"}));

TEST_F(RealRouteTest, FfmpegRouteRefusesASideFileThatWasNotWrittenWhole) {
  EXPECT_EQ(Ffmpeg(false).CheckBeforeLaunch(), L"无法写入视频流文件cam.tqv.h265");
  EXPECT_EQ(Ffmpeg(true).CheckBeforeLaunch(), L"");
}

// What the probe read, judged by ClipRemuxer's rules before ffmpeg is handed the side file.
struct ProbedCase {
  const char* label;
  std::int64_t startSizeDelta;  // the probe's start size less the recording's size now
  std::int64_t sizeDelta;       // the size it hashed less the size now
  bool oversized;
  std::int64_t unread;  // bytes of the file the walk did not take
  const wchar_t* refused;
};

void PrintTo(const ProbedCase& c, std::ostream* os) {
  *os << c.label;
}

class FfmpegRouteJudgesTheProbe : public RealRouteTest,
                                  public ::testing::WithParamInterface<ProbedCase> {};

TEST_P(FfmpegRouteJudgesTheProbe, AsClipRemuxerJudgesItsRead) {
  const ProbedCase& c = GetParam();
  Put(RecDir() + "/cam.tqv", std::string(1000, 'r'));
  RecordingFacts probed;
  probed.pictures = 3;
  probed.startSize = 1000 + c.startSizeDelta;
  probed.size = 1000 + c.sizeDelta;
  probed.frameHead = 16;
  probed.consumed = probed.startSize - c.unread;
  probed.oversizedRecord = c.oversized;
  EXPECT_EQ(Ffmpeg(true, probed).CheckBeforeLaunch(), c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FfmpegRouteJudgesTheProbe,
    ::testing::Values(ProbedCase{"whole", 0, 0, false, 0, L""},
                      ProbedCase{"a closing zero-length record", 0, 0, false, 16, L""},
                      ProbedCase{"bytes after the last record", 0, 0, false, 17,
                                 L"录像文件已损坏(记录不完整或长度错误)"},
                      ProbedCase{"a record over 256 MiB", 0, 0, true, 300,
                                 L"录像文件已损坏(记录长度超过256 MiB)"},
                      ProbedCase{"grew during the probe", -10, 0, false, 0, L"录像文件仍在写入"},
                      ProbedCase{"grew after the probe", -10, -10, false, 0, L"录像文件仍在写入"},
                      ProbedCase{"shrank", 10, 10, false, 0, L"录像文件仍在写入"}));

TEST_F(RealRouteTest, FfmpegRouteFailsARecordingThatChangedDuringTheConversion) {
  InstallStandIn("ClipRemuxer");
  Put(RecDir() + "/cam.tqv", "recording");
  CFfmpegRoute route = Ffmpeg(true);
  ASSERT_EQ(route.CheckBeforeLaunch(), L"");
  Put(RecDir() + "/cam.tqv", "recording, and more of it");  // a copy still running
  CRunningConverter converter(200ms);
  const OutputCheck check = route.CheckOutput(converter, AviFacts{});
  EXPECT_FALSE(check.sound);
  EXPECT_EQ(check.reason, L"录像文件仍在写入");
}

TEST_F(RealRouteTest, FfmpegRouteRunsFfmpegSilentlyOnTheSideFile) {
  CFfmpegRoute route = Ffmpeg(true);
  EXPECT_EQ(route.ReportName(), L"ffmpeg");
  const ConverterCommand expected =
      BuildFfmpegCommand(W(ToolDir() + "/ffmpeg"), W(SideFile()), W(Avi()));
  EXPECT_EQ(route.Command().commandLine, expected.commandLine);
  EXPECT_EQ(route.Command().argv, expected.argv);
  EXPECT_FALSE(route.SpeaksProtocol());
}

// What Finish leaves after KeepEarlierOutput, by outcome.
struct FfmpegFinishCase {
  const char* label;
  bool earlier;                    // an AVI stood at the output before
  bool succeeded;                  // the outcome handed to Finish
  std::vector<std::string> names;  // the folder afterwards
  const char* avi;                 // the AVI's content afterwards (when there is one)
};

void PrintTo(const FfmpegFinishCase& c, std::ostream* os) {
  *os << c.label;
}

class FfmpegRouteFinish : public RealRouteTest,
                          public ::testing::WithParamInterface<FfmpegFinishCase> {};

TEST_P(FfmpegRouteFinish, SettlesTheEarlierAviAndRemovesTheSideFile) {
  const FfmpegFinishCase& c = GetParam();
  Put(RecDir() + "/cam.tqv", "recording");
  Put(SideFile(), "stream");
  if (c.earlier) Put(Avi(), "earlier");
  CFfmpegRoute route = Ffmpeg(true);
  ASSERT_TRUE(route.KeepEarlierOutput());
  EXPECT_FALSE(fs::exists(Avi()));  // moved aside while ffmpeg writes
  Put(Avi(), "new");                // what ffmpeg wrote
  route.Finish(c.succeeded);
  EXPECT_EQ(Names(), c.names);
  if (c.avi != nullptr) {
    EXPECT_EQ(Slurp(Avi()), c.avi);
  }
  // A second Finish (as a destructor would) changes nothing.
  route.Finish(!c.succeeded);
  EXPECT_EQ(Names(), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FfmpegRouteFinish,
    ::testing::Values(
        FfmpegFinishCase{
            "success replaces the earlier AVI", true, true, {"cam.avi", "cam.tqv"}, "new"},
        FfmpegFinishCase{
            "failure puts the earlier AVI back", true, false, {"cam.avi", "cam.tqv"}, "earlier"},
        FfmpegFinishCase{
            "failure without an earlier AVI leaves none", false, false, {"cam.tqv"}, nullptr},
        FfmpegFinishCase{
            "success without an earlier AVI", false, true, {"cam.avi", "cam.tqv"}, "new"}));

TEST_F(RealRouteTest, FfmpegRouteReadsTheAviBackAsTheRunningConverter) {
  InstallStandIn("ClipRemuxer");
  CRunningConverter converter(200ms);
  AviFacts said;
  said.codec = "ignored";  // ffmpeg says nothing that counts

  const OutputCheck sound = Ffmpeg(true, 5).CheckOutput(converter, said);
  EXPECT_TRUE(sound.sound);
  EXPECT_EQ(sound.facts.codec, "STUB");
  EXPECT_EQ(sound.facts.frames, 5);  // the probe's picture count was asked for

  Put(Dir() + "/cam.avi.verify", "FAIL 帧数不符\n");
  const OutputCheck unsound = Ffmpeg(true).CheckOutput(converter, said);
  EXPECT_FALSE(unsound.sound);
  EXPECT_EQ(unsound.facts.failure, "帧数不符");

  // After a stop no read-back starts.
  fs::remove(Dir() + "/cam.avi.verify");
  converter.RequestStop();
  const OutputCheck stopped = Ffmpeg(true).CheckOutput(converter, said);
  EXPECT_FALSE(stopped.sound);
  EXPECT_EQ(stopped.facts.failure, "已停止");
}

TEST_F(RealRouteTest, TheChooserProbesTheRecordingAndPicksItsRoute) {
  WriteRecording("h.tqv", true);
  WriteRecording("a.tqv", false);
  CProbeTarget probe;
  const ConverterTools tools{W(ToolDir() + "/ClipRemuxer"), W(ToolDir() + "/ffmpeg")};

  const ChosenRoute h265 = ChooseRoute(probe, tools, Row("h.tqv"));
  ASSERT_NE(h265.route, nullptr);
  EXPECT_EQ(h265.route->ReportName(), L"ffmpeg");
  EXPECT_EQ(h265.route->CheckBeforeLaunch(), L"");  // the probe wrote the side file whole
  EXPECT_TRUE(fs::exists(RecDir() + "/h.tqv.h265"));
  EXPECT_EQ(h265.route->Command().argv.at(2), W(RecDir() + "/h.tqv.h265"));
  EXPECT_EQ(h265.recording.size, static_cast<std::int64_t>(fs::file_size(RecDir() + "/h.tqv")));
  EXPECT_EQ(h265.recording.sha256.size(), 64u);
  EXPECT_EQ(probe.GetCurrentName(), L"h");

  const ChosenRoute other = ChooseRoute(probe, tools, Row("a.tqv"));
  ASSERT_NE(other.route, nullptr);
  EXPECT_EQ(other.route->ReportName(), L"ClipRemuxer");
  EXPECT_EQ(other.route->Command().argv.at(1), W(RecDir() + "/a.tqv"));

  // A recording the probe cannot read is ClipRemuxer's to report on.
  const ChosenRoute missing = ChooseRoute(probe, tools, Row("gone.tqv"));
  ASSERT_NE(missing.route, nullptr);
  EXPECT_EQ(missing.route->ReportName(), L"ClipRemuxer");
  EXPECT_EQ(missing.recording.size, -1);
}

// A whole batch of one row on either route: the side file and an earlier AVI afterwards.
struct RouteFilesCase {
  const char* label;
  bool h265;
  const char* script;  // the converter's script ("write" replaces the output's content)
  bool leftover;       // an earlier run left the AVI moved aside and a truncated one in its place
  const wchar_t* status;
  const char* avi;  // the AVI's content afterwards
  bool sideFileStays;
};

void PrintTo(const RouteFilesCase& c, std::ostream* os) {
  *os << c.label;
}

class RouteFiles : public RealRouteTest, public ::testing::WithParamInterface<RouteFilesCase> {};

TEST_P(RouteFiles, SideFileAndEarlierAviAreLeftAsTheRouteSays) {
  const RouteFilesCase& c = GetParam();
  InstallStandIn("ClipRemuxer");
  InstallStandIn("ffmpeg");
  m_clock->autoAdvance = true;  // an ffmpeg conversion is ended by the monitors' time checks
  WriteRecording("cam.tqv", c.h265);
  WriteScript(c.h265 ? "cam.tqv.h265" : "cam.tqv", c.script);
  if (c.leftover) {
    Put(Hidden(), "earlier");
    Put(Avi(), "trunc");
  } else {
    Put(Avi(), "earlier");
  }
  m_host.AddRow(L"cam.tqv", RecFolderW());
  RunBatch();
  EXPECT_EQ(m_host.Rows()[0].status, c.status);
  EXPECT_EQ(Slurp(Avi()), c.avi);
  EXPECT_FALSE(fs::exists(Hidden()));
  EXPECT_EQ(fs::exists(SideFile()), c.sideFileStays);
  EXPECT_EQ(m_host.Records().at(0).route, c.h265 ? L"ffmpeg" : L"ClipRemuxer");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteFiles,
    ::testing::Values(
        RouteFilesCase{"ClipRemuxer succeeds", false,
                       "write new\nout @@[cv]+cam>##<Progress:100\\r\\n\n", false, L"√", "new",
                       true},
        RouteFilesCase{"ClipRemuxer fails", false, "exit 1\n", false, L"×", "earlier", true},
        RouteFilesCase{"ClipRemuxer puts a leftover back first", false, "exit 1\n", true, L"×",
                       "earlier", true},
        RouteFilesCase{"ffmpeg succeeds", true, "write new\nexit 0\n", false, L"√", "new", false},
        RouteFilesCase{"ffmpeg fails", true, "write trunc\nexit 1\n", false, L"×", "earlier",
                       false},
        RouteFilesCase{"ffmpeg puts a leftover back first", true, "exit 1\n", true, L"×", "earlier",
                       false}));

}  // namespace
