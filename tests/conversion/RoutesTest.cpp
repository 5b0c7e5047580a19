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
  CFfmpegRoute Ffmpeg(bool sideFileWritten, std::int64_t pictures = 3) const {
    return CFfmpegRoute(W(ToolDir() + "/ClipRemuxer"), W(ToolDir() + "/ffmpeg"), Row("cam.tqv"),
                        W(SideFile()), sideFileWritten, pictures);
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

  // What ClipRemuxer said of its AVI is the verdict, even without a description.
  AviFacts said;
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

TEST_F(RealRouteTest, FfmpegRouteRefusesASideFileThatWasNotWrittenWhole) {
  EXPECT_EQ(Ffmpeg(false).CheckBeforeLaunch(), L"无法写入视频流文件cam.tqv.h265");
  EXPECT_EQ(Ffmpeg(true).CheckBeforeLaunch(), L"");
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
