// The Windows crash-dump filter: an unhandled fault in the main thread or in another thread, or an
// uncaught C++ exception, writes one minidump ".\tq_YYYY_MM_DD_hh_mm_ss.dmp" into the current
// directory and ends the process. The program runs itself as the faulting child:
//   --child fault           writes through a null pointer in the main thread
//   --child thread-fault    the same in a second thread
//   --child throw           throws an exception that nobody catches
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <regex>
#include <stdexcept>
#include <thread>

#include "WinTestSupport.h"
#include "kernel/crash_dump.h"
#include "kernel/exe_path.h"

namespace {

[[maybe_unused]] const bool g_installed = (kernel::InstallCrashDumpFilter(), true);

void Fault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

int ChildMain(const std::string& how) {
  if (how == "fault") Fault();
  if (how == "thread-fault") std::thread(Fault).join();
  if (how == "throw") throw std::runtime_error("nobody catches this");
  return 0;  // not reached for a known command
}

TEST(CrashDumpFilter, IsInPlaceFromStaticInitialisationOn) {
  EXPECT_TRUE(kernel::IsCrashDumpFilterInstalled());
  EXPECT_TRUE(kernel::CrashDumpFilterHandlesFaults());
}

class CrashDump : public ::testing::TestWithParam<const char*> {};

TEST_P(CrashDump, OneMinidumpInTheCurrentDirectoryAndTheProcessEnds) {
  testsupport::TempFolder dir;
  wchar_t saved[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
  const auto r = wintest::Run({kernel::ExecutablePathNarrow(), "--child", GetParam()});
  ::SetCurrentDirectoryW(saved);
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.exitCode, -2) << "the child did not end";

  static const std::wregex name(LR"(tq_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}\.dmp)");
  int dumps = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    const std::wstring file = e.path().filename().wstring();
    EXPECT_TRUE(std::regex_match(file, name)) << testsupport::Utf8Of(file);
    EXPECT_EQ(testsupport::ReadFileBytes(e.path()).substr(0, 4), "MDMP");
    ++dumps;
  }
  EXPECT_EQ(dumps, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashDump, ::testing::Values("fault", "thread-fault", "throw"));

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0) return ChildMain(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
