// Bad input and failing output: each case ends with one error line (checked byte for byte), exit
// code 1, no AVI and no temporary file left, and an earlier AVI of the output's name untouched.
// Wrong argument counts get the usage line and exit code 2.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

// Fifty frames encoded with kH264Args, split and wrapped by Frames. This is the good recording
// that every "good" case and EditedRecording start from.
std::vector<TqvFrame> H264Frames() {
  return Frames(SplitH264(Encode(kH264Args, 50)));
}

// Builds a zero-filled recording head that starts with the magic: 256 bytes for version 1, 224 for
// any other version. Head(2) is "tqv v2.0" followed by 216 zero bytes.
std::string Head(int version) {
  std::string head(version == 1 ? 256 : 224, '\0');
  const std::string magic = "tqv v" + std::to_string(version) + ".0";
  head.replace(0, magic.size(), magic);
  return head;
}

// A 16-byte record head with 1 in byte 0, the stamp little-endian in bytes 4 to 11 and the length
// little-endian in bytes 12 to 15. A negative length keeps its two's-complement bits, so -5 is
// written as FB FF FF FF.
std::string FrameHead(std::int32_t length, std::uint64_t stamp = 0) {
  std::string head(16, '\0');
  head[0] = 1;
  for (int i = 0; i < 8; ++i) head[4 + i] = static_cast<char>(stamp >> (8 * i));
  for (int i = 0; i < 4; ++i)
    head[12 + i] = static_cast<char>(static_cast<std::uint32_t>(length) >> (8 * i));
  return head;
}

// A version-2 recording whose bytes are the good H.264 recording's, changed by edit.
std::string EditedRecording(const std::function<void(std::string&)>& edit) {
  // mkstemp only reserves a unique name. The descriptor is closed at once, WriteTqvFile writes the
  // file by path, and the file is removed again before edit runs, so nothing stays in /tmp.
  char path[] = "/tmp/rmremux_good_XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  WriteTqvFile(path, 2, H264Frames());
  std::string bytes = ReadFile(path);
  std::filesystem::remove(path);
  // edit works on the bytes in memory. The callers insert a FrameHead at offset 224, the size Head
  // gives a version-2 head, so the bad record comes before the first good one.
  edit(bytes);
  return bytes;
}

// One bad-input case. make builds the recording, and anything else the case needs, after the
// fixture is set up again. The run must then end with line as its last protocol line.
struct Case {
  const char* name;
  const char* recording;  // file name in the test folder
  // Makes the recording (and whatever else) in the folder; output is the output path.
  std::function<void(const std::string& recording, const std::string& output)> make;
  const char* output;  // the output's file name, or a path beginning with '/'
  const char* line;    // the error line without its CR LF
  // Passed to RunRemuxer as the run's file-size limit. Only the disk full case lowers it, to
  // 20000, and expects the size-limit error.
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

std::vector<Case> Cases() {
  // bytes and frames return makers that capture their content by value, so each Case keeps its own
  // copy after Cases returns. Both makers ignore the output path.
  auto bytes = [](std::string content) {
    return [content](const std::string& recording, const std::string&) {
      WriteFile(recording, content);
    };
  };
  auto frames = [](std::vector<TqvFrame> list) {
    return [list](const std::string& recording, const std::string&) {
      WriteTqvFile(recording, 2, list);
    };
  };
  auto good = [](const std::string& recording, const std::string&) {
    WriteTqvFile(recording, 2, H264Frames());
  };
  std::string random(4096, '\0');
  std::uint32_t seed = 99;
  // A linear congruential step seeded with 99 keeps the top byte of each new state, so the random
  // bytes are the same on every run.
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);

  return {
      {"missing recording", "missing.tqv", [](const std::string&, const std::string&) {}, "out.avi",
       "@@[cv]-录像文件不存在: missing.tqv"},
      {"recording is a folder", "dir.tqv",
       [](const std::string& recording, const std::string&) {
         std::filesystem::create_directory(recording);
       },
       "out.avi", "@@[cv]-录像路径不是文件: dir.tqv"},
      {"empty file", "empty.tqv", bytes(""), "out.avi", "@@[cv]-无法打开录像文件: empty.tqv"},
      {"short magic", "short.tqv", bytes("tqv v1.0"), "out.avi",
       "@@[cv]-无法打开录像文件: short.tqv"},
      {"unknown magic", "magic.tqv", bytes("TQV V2.0" + std::string(300, '\0')), "out.avi",
       "@@[cv]-无法打开录像文件: magic.tqv"},
      {"short head", "head.tqv", bytes(Head(2).substr(0, 100)), "out.avi",
       "@@[cv]-无法打开录像文件: head.tqv"},
      {"random bytes", "random.tqv", bytes(random), "out.avi",
       "@@[cv]-无法打开录像文件: random.tqv"},
      {"head only", "headonly.tqv", bytes(Head(2)), "out.avi",
       "@@[cv]-录像中没有找到视频流: headonly.tqv"},
      {"random bytes after a head", "noise.tqv", bytes(Head(3) + random), "out.avi",
       "@@[cv]-录像文件已损坏(记录不完整或长度错误): noise.tqv"},
      {"audio only", "audio.tqv",
       frames({{1, 0, {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC}},
               {1, 40, {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC}}}),
       "out.avi", "@@[cv]-录像中没有找到视频流: audio.tqv"},
      {"unsupported codec", "mpeg2.tqv",
       [](const std::string& recording, const std::string&) {
         // The same encoded MPEG-2 stream is stored as the payload of two records, 40 apart in
         // stamp.
         const auto& stream = Encode({"-c:v", "mpeg2video", "-f", "mpeg2video"}, 10);
         WriteTqvFile(recording, 2, {{1, 0, stream}, {1, 40, stream}});
       },
       "out.avi", "@@[cv]-不支持录像的视频编码: mpeg2.tqv"},
      {"no key frame", "pframes.tqv",
       [](const std::string& recording, const std::string&) {
         std::vector<TqvFrame> list = H264Frames();
         // Index 25 is erased first. Erasing index 0 first would shift every later frame down by
         // one, and index 25 would then name a different frame.
         list.erase(list.begin() + 25);  // the second key frame
         list.erase(list.begin());       // the first
         WriteTqvFile(recording, 2, list);
       },
       "out.avi", "@@[cv]-录像中没有可作起点的关键帧: pframes.tqv"},
      {"last record cut short", "cut.tqv",
       bytes(EditedRecording([](std::string& b) { b.resize(b.size() - 100); })), "out.avi",
       "@@[cv]-录像文件已损坏(记录不完整或长度错误): cut.tqv"},
      {"zero-length record mid-file", "zero.tqv",
       bytes(EditedRecording([](std::string& b) { b.insert(224, FrameHead(0)); })), "out.avi",
       "@@[cv]-录像文件已损坏(记录不完整或长度错误): zero.tqv"},
      {"impossible length", "huge.tqv",
       bytes(EditedRecording([](std::string& b) { b.insert(224, FrameHead(0x7FFFFFF0)); })),
       "out.avi", "@@[cv]-录像文件已损坏(记录不完整或长度错误): huge.tqv"},
      {"negative length", "negative.tqv",
       bytes(EditedRecording([](std::string& b) { b.insert(224, FrameHead(-5)); })), "out.avi",
       "@@[cv]-录像文件已损坏(记录不完整或长度错误): negative.tqv"},
      {"output folder missing", "good.tqv", good, "nowhere/out.avi",
       "@@[cv]-无法创建输出文件(文件夹不存在): out.avi"},
      {"output is a folder", "good.tqv",
       [](const std::string& recording, const std::string& output) {
         WriteTqvFile(recording, 2, H264Frames());
         std::filesystem::create_directory(output);
       },
       "out.avi", "@@[cv]-输出路径是一个文件夹: out.avi"},
      {"output is the recording", "good.tqv", good, "good.tqv",
       "@@[cv]-输出文件不能是录像文件本身: good.tqv"},
      {"disk full", "good.tqv", good, "out.avi",
       "@@[cv]-写入输出文件失败(超出文件大小限制): out.avi", 20000},
  };
}

class BadInput : public RemuxTest {};

TEST_F(BadInput, ClearErrorAndNothingLeftBehind) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // TearDown then SetUp gives each case the fixture as SetUp leaves it, not the files of the
    // case before.
    TearDown();
    SetUp();
    const std::string recording = Path(c.recording);
    // Outputs starting with '/' are used as they are; all others are placed in the test folder,
    // like the recording.
    const std::string output = c.output[0] == '/' ? c.output : Path(c.output);
    c.make(recording, output);
    // An earlier AVI of the output's name must survive a failed run.
    const bool earlier = !std::filesystem::exists(output) &&
                         std::filesystem::exists(std::filesystem::path(output).parent_path());
    // earlier is false when make already put something at the output (a folder, or the recording
    // itself) or when the output's folder does not exist. Only those cases skip the check.
    if (earlier) WriteFile(output, "an earlier file");
    // Listed after the earlier file is written, so the run must leave exactly these entries:
    // nothing added and nothing removed.
    const std::vector<std::string> before = Listing();
    const std::string recordingBytes =
        std::filesystem::is_regular_file(recording) ? ReadFile(recording) : "";

    const RunResult run = RunRemuxer(recording, output, c.fileSizeLimit);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = ProtocolLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_EQ(lines.back(), std::string(c.line) + "\r\n");
    // Every line but the last must be a progress line, and none may contain Progress:100.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].find("Progress:100"), std::string::npos);
      EXPECT_EQ(lines[i].rfind("@@[cv]+", 0), 0u) << "only progress before the error";
    }
    EXPECT_EQ(Listing(), before) << "no partial or temporary file";
    if (earlier) {
      EXPECT_EQ(ReadFile(output), "an earlier file");
    }
    // recordingBytes is empty for a missing recording, a folder or the empty file. In those cases
    // the recording is not compared.
    if (!recordingBytes.empty()) {
      EXPECT_EQ(ReadFile(recording), recordingBytes);
    }
  }
}

TEST_F(BadInput, UnwritableOutputFolder) {
  // Root writes anywhere but in /proc; everyone else is kept out of a folder without write access.
  std::string output = "/proc/out.avi";
  // geteuid of 0 means root, for whom folder permissions do not stop the write, so /proc is used
  // instead.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(Path("locked"));
    // Owner read and execute only: the folder can be listed and entered, but no file can be
    // created in it.
    std::filesystem::permissions(
        Path("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    output = Path("locked/out.avi");
  }
  WriteTqvFile(Path("good.tqv"), 2, H264Frames());
  const RunResult run = RunRemuxer(Path("good.tqv"), output);
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = ProtocolLines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(lines[0].rfind("@@[cv]-无法创建输出文件", 0), 0u) << lines[0];
  // The error line names only the output's file name. Its last 11 characters are ": out.avi" and
  // CR LF, whichever folder was used.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 11), ": out.avi\r\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(Usage, WrongArgumentCounts) {
  // No arguments, one argument, and three plain arguments; none of these matches either usage
  // form.
  for (const std::vector<std::string>& args : {std::vector<std::string>{CLIPREMUXER_EXE},
                                               {CLIPREMUXER_EXE, "a.tqv"},
                                               {CLIPREMUXER_EXE, "a.tqv", "b.avi", "c"}}) {
    const RunResult run = remuxtest::Run(args);
    // A wrong count gives exit code 2, nothing on stdout, and both usage forms on stderr.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "usage: ClipRemuxer [--no-verify] [--no-hash] RECORDING OUTPUT\n"
              "       ClipRemuxer --verify FILE [--frames N]\n");
  }
}

}  // namespace
}  // namespace remuxtest
