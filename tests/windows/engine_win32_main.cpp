// Entry point of the Windows engine tests. A copy of this program named ClipRemuxer.exe or
// ffmpeg.exe acts as that converter instead:
//   - it appends its arguments, separated by tabs, as one line to "calls" in its own folder;
//   - ClipRemuxer.exe RECORDING OUTPUT: for a recording whose name holds "fail" it writes an error
//     line and exits 1; otherwise it writes two progress lines (50 and 100) in the converter
//     protocol, creates OUTPUT and exits 0;
//   - ffmpeg.exe -i SIDEFILE OUTPUT -y: creates OUTPUT and exits 0;
//   - ClipRemuxer.exe --verify AVI --frames N (the check after ffmpeg) is not a conversion and is
//     not written to "calls": it answers a sound file of N frames and exits 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "WinTestSupport.h"
#include "kernel/console.h"
#include "kernel/exe_path.h"
#include "kernel/path.h"

namespace {

int StandIn(const std::string& program, int argc, char** argv) {
  if (program == "clipremuxer.exe" && argc >= 3 && std::string(argv[1]) == "--verify") {
    kernel::UseBinaryStandardOutput();
    std::printf("OK STUB 0x0, %s frames, 0.000 s, 0 bytes, sha256 %s\r\n",
                argc >= 5 ? argv[4] : "0", std::string(64, '0').c_str());
    return 0;
  }
  const std::filesystem::path self = wintest::Path(kernel::ExecutablePathNarrow());
  std::string line = argv[0];
  for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
  std::ofstream(self.parent_path() / L"calls", std::ios::binary | std::ios::app) << line << "\n";
  if (program == "ffmpeg.exe") {
    if (argc == 5) wintest::WriteFile(wintest::Path(argv[3]), "avi");
    return 0;
  }
  if (argc != 3) return 2;
  const std::string input = argv[1];
  std::string name = input.substr(input.find_last_of(kernel::kPathSeparators) + 1);
  name = name.substr(0, name.find(".tqv"));
  kernel::UseBinaryStandardOutput();
  if (name.find("fail") != std::string::npos) {
    std::printf("@@[cv]-转换失败 %s\r\n", name.c_str());
    return 1;
  }
  std::printf("@@[cv]+%s>##<Progress:50\r\n", name.c_str());
  std::fflush(stdout);
  wintest::WriteFile(wintest::Path(argv[2]), "avi");
  std::printf("@@[cv]+%s>##<Progress:100\r\n", name.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = wintest::Utf8(wintest::Path(kernel::ExecutablePathNarrow()).filename());
  for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (program == "clipremuxer.exe" || program == "ffmpeg.exe") {
    return StandIn(program, argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
