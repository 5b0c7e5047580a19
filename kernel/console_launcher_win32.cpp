// The console launcher on Windows: CreateProcessW with the caller's command line tail and its
// standard handles (STARTF_USESTDHANDLES, inherited) in a process group of its own, then
// WaitForSingleObject and GetExitCodeProcess; Ctrl-C goes on through a named event (SetEvent).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "kernel/console_launcher.h"
#include "kernel/exe_path.h"
#include "kernel/text_conv.h"

namespace kernel {

namespace {

// The command line after its first word, the program's name, as the C run-time splits it: a
// quoted name ends at the next quote, an unquoted one at the first blank. The separating blanks
// are kept, so the tail can follow a new name as it is.
const wchar_t* CommandLineTail(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  return line;
}

// The event that passes Ctrl-C on to the program; null until the program is made.
std::atomic<HANDLE> g_hStopEvent{nullptr};

// The program decides what Ctrl-C and Ctrl-Break do; this process waits for it to end either way.
// Ctrl-C does not reach the program's own process group; it goes on through the event.
BOOL WINAPI LeaveToProgram(DWORD event) {
  const HANDLE stopEvent = g_hStopEvent.load();
  if (event == CTRL_C_EVENT && stopEvent != nullptr) ::SetEvent(stopEvent);
  return TRUE;
}

// Makes a standard handle inheritable so that the program receives it; the null and invalid
// handles stay as they are (the program then has none there, as this process).
HANDLE InheritableStdHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

}  // namespace

int RunWindowProgramBeside(const wchar_t* programExtension) {
  std::wstring program = ExecutablePath();
  const std::size_t dot = program.find_last_of(L'.');
  const std::size_t slash = program.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
    program.erase(dot);
  }
  program += programExtension;

  std::wstring commandLine = L"\"" + program + L"\"" + CommandLineTail(::GetCommandLineW());

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStdHandle(STD_ERROR_HANDLE);
  ::SetConsoleCtrlHandler(LeaveToProgram, TRUE);

  // Made suspended, so that the stop event is there before the program looks for it.
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &info)) {
    const DWORD error = ::GetLastError();
    std::fprintf(stderr, "cannot start %s (Windows error %lu)\n",
                 WideToNarrowLossy(program).c_str(), static_cast<unsigned long>(error));
    return 127;
  }
  // The event stays open until this process ends: a Ctrl-C may come until then.
  g_hStopEvent.store(
      ::CreateEventW(nullptr, FALSE, FALSE, StopEventNameFor(info.dwProcessId).c_str()));
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hProcess);
  return static_cast<int>(status);
}

std::wstring StopEventNameFor(unsigned long processId) {
  return L"Local\\RecMorphStopRequest-" + std::to_wstring(processId);
}

}  // namespace kernel
