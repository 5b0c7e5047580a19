// CrashDumpFilter on Windows: the process-wide filter for exceptions that nobody handles.
//
// On the first unhandled exception in any thread, the filter removes itself
// (SetUnhandledExceptionFilter(NULL)), so that at most one dump is written in a run, and writes a
// minidump of the process (dbghelp's MiniDumpWriteDump, MiniDumpNormal, with the faulting thread
// and its exception) into the current directory, named ".\tq_%04d_%02d_%02d_%02d_%02d_%02d.dmp"
// from the local year, month, day, hour, minute and second. A file of that name is replaced.
//
// After the dump: a fault raised by the faulting instruction itself (access violation, illegal
// instruction, division by zero, ...) resumes at that instruction, where it recurs and, the filter
// being gone, gets the system's default handling, which ends the process. A fault raised by
// software (RaiseException, an uncaught C++ exception through std::terminate) would not recur,
// so the filter ends the process at once instead; execution never goes on past a fault.
#pragma once

#include "ui/CrashDumpInstall.h"

struct _EXCEPTION_POINTERS;

// Installs CrashDumpFilter with SetUnhandledExceptionFilter (the previous filter is dropped) and a
// std::terminate handler that raises a non-continuable exception, so that an uncaught C++
// exception reaches the filter too. Meant for static initialisation; later calls do nothing.
void InstallCrashDumpFilter();

// True once InstallCrashDumpFilter has run.
bool IsCrashDumpFilterInstalled();

// The top-level exception filter (LPTOP_LEVEL_EXCEPTION_FILTER form).
long __stdcall CrashDumpFilter(_EXCEPTION_POINTERS* pointers);
