#include <windows.h>

#include <cstdlib>

#include "kernel/exe_path.h"
#include "tests/support/StandInPlatform.h"

namespace testsupport::standin {

std::filesystem::path StartedAs(const char*) {
  // A copy is a program of its own: the system names it, whatever the command line says.
  return std::filesystem::path(kernel::ExecutablePath());
}

bool InstallStandInProgram(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path target = folder / (std::string(name) + ".exe");
  return ::CopyFileW(kernel::ExecutablePath().c_str(), target.c_str(), TRUE) != 0;
}

void WriteOut(std::string_view bytes) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                     nullptr) ||
        n == 0) {
      std::_Exit(120);
    }
    done += n;
  }
}

long ProcessId() {
  return static_cast<long>(::GetCurrentProcessId());
}

void WaitForEver() {
  for (;;) ::Sleep(1000);
}

bool RunPlatformCommand(const std::string& command, const std::string&) {
  // A stopped converter is ended by TerminateProcess here: there is no signal to ignore.
  return command == "ignore-term";
}

}  // namespace testsupport::standin
