// The crash-dump filter on Windows: the unhandled-exception filter and dbghelp's minidump.
#include <windows.h>
// dbghelp.h needs the declarations of windows.h first.
#include <dbghelp.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

#include "kernel/crash_dump.h"

namespace kernel {
namespace {

// Written only by InstallCrashDumpFilter, during static initialisation.
bool g_installed = false;

// The code of the exception that an uncaught C++ exception (std::terminate) is turned into.
constexpr DWORD kTerminateCode = 0xE0000001;

// Faults that the faulting instruction raises again when execution resumes at it.
bool RecursAtTheInstruction(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_PRIV_INSTRUCTION:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void RaiseFromTerminate() {
  ::RaiseException(kTerminateCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ::TerminateProcess(::GetCurrentProcess(), 3);  // not reached: the filter ends the process
  for (;;) {
  }
}

// The top-level exception filter (LPTOP_LEVEL_EXCEPTION_FILTER form).
long __stdcall CrashDumpFilter(_EXCEPTION_POINTERS* pointers) {
  ::SetUnhandledExceptionFilter(nullptr);

  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  wchar_t name[64] = {};
  std::swprintf(name, 64, L"tq_%04d_%02d_%02d_%02d_%02d_%02d.dmp", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  std::wstring path = std::wstring(L".\\") + name;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The current folder is not writable (a program folder under a standard user): the user's
    // local application data instead, in a folder of the program's own, and say where.
    wchar_t local[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      const std::wstring folder = std::wstring(local) + L"\\RecMorph";
      ::CreateDirectoryW(folder.c_str(), nullptr);
      path = folder + L"\\" + name;
      file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "crash dump written to %ls\n", path.c_str());
        std::fflush(stderr);
        ::OutputDebugStringW((L"crash dump written to " + path + L"\n").c_str());
      }
    }
  }
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION info{};
    info.ThreadId = ::GetCurrentThreadId();
    info.ExceptionPointers = pointers;
    info.ClientPointers = TRUE;
    ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, MiniDumpNormal, &info,
                        nullptr, nullptr);
    ::CloseHandle(file);
  }

  const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
  if (record != nullptr && RecursAtTheInstruction(record->ExceptionCode) &&
      (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  // A software fault would not recur; end the process here with the exception's code.
  ::TerminateProcess(::GetCurrentProcess(), record != nullptr ? record->ExceptionCode : 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashDumpFilter() {
  if (g_installed) return;
  g_installed = true;
  ::SetUnhandledExceptionFilter(&CrashDumpFilter);
  std::set_terminate(&RaiseFromTerminate);
}

bool IsCrashDumpFilterInstalled() {
  return g_installed;
}

bool CrashDumpFilterHandlesFaults() {
  // The system answers the filter in force only by replacing it: put it back at once.
  const LPTOP_LEVEL_EXCEPTION_FILTER current = ::SetUnhandledExceptionFilter(&CrashDumpFilter);
  if (current != &CrashDumpFilter) ::SetUnhandledExceptionFilter(current);
  return current == &CrashDumpFilter && std::get_terminate() == &RaiseFromTerminate;
}

}  // namespace kernel
