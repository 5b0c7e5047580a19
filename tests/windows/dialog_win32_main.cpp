// Entry point of the Windows dialog tests. A copy of this program named ClipRemuxer.exe or
// ffmpeg.exe acts as that converter instead:
//   - it appends its process id to "pids" in its own folder;
//   - ClipRemuxer.exe RECORDING OUTPUT: for a recording whose name holds "hang" it reports 30 and
//     then waits until it is ended; otherwise it reports 10, 50 and 100 in the converter
//     protocol, creates OUTPUT and exits 0;
//   - ffmpeg.exe -i SIDEFILE OUTPUT -y: creates OUTPUT and exits 0;
//   - ClipRemuxer.exe --verify AVI --frames N (the check after ffmpeg) answers a sound file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "WinTestSupport.h"
#include "kernel/console.h"
#include "kernel/exe_path.h"
#include "kernel/path.h"
#include "res/Templates.h"

namespace {

int StandIn(const std::string& program, int argc, char** argv) {
  kernel::UseBinaryStandardOutput();
  if (program == "clipremuxer.exe" && argc >= 3 && std::string(argv[1]) == "--verify") {
    std::printf("OK STUB 0x0, %s frames, 0.000 s, 0 bytes, sha256 %s\r\n",
                argc >= 5 ? argv[4] : "0", std::string(64, '0').c_str());
    return 0;
  }
  const std::filesystem::path self = wintest::Path(kernel::ExecutablePathNarrow());
  std::ofstream(self.parent_path() / L"pids", std::ios::binary | std::ios::app)
      << ::GetCurrentProcessId() << "\n";
  if (program == "ffmpeg.exe") {
    if (argc == 5) wintest::WriteFile(wintest::Path(argv[3]), "avi");
    return 0;
  }
  if (argc != 3) return 2;
  const std::string input = argv[1];
  std::string name = input.substr(input.find_last_of(kernel::kPathSeparators) + 1);
  name = name.substr(0, name.find(".tqv"));
  if (name.find("hang") != std::string::npos) {
    std::printf("@@[cv]+%s>##<Progress:30\r\n", name.c_str());
    std::fflush(stdout);
    for (;;) ::Sleep(1000);
  }
  for (const char* percent : {"10", "50"}) {
    std::printf("@@[cv]+%s>##<Progress:%s\r\n", name.c_str(), percent);
    std::fflush(stdout);
  }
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
  InitProgramResources();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
