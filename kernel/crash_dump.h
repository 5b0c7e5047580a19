// The crash-dump filter: the process-wide handler for faults that nobody handles. On the first
// one in a run it writes one dump file into the current directory, named from the local year,
// month, day, hour, minute and second, and then ends the process; execution never goes on past a
// fault, whether an instruction or software (abort(), an uncaught C++ exception) raised it.
//
// POSIX (crash_dump_posix.cpp): the filter handles the fatal signals SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGABRT, and std::terminate, in any thread. The dump
// "./tq_%04d_%02d_%02d_%02d_%02d_%02d.dmp" is a text report: the signal and its code, the fault
// address, the faulting thread's id and name, the instruction pointer, a symbolised backtrace and
// the loaded modules (a copy of /proc/self/maps). Then the signal is reset to SIG_DFL and raised
// again, so the process dies of it (std::terminate dies of SIGABRT). The report is written with
// async-signal-safe calls only: everything that is not safe (the local-time offsets, loading the
// unwinder, the alternate signal stack) is prepared when the filter is installed. Symbols of an
// executable resolve only when it exports them; linking rm_crashdump adds -rdynamic to the
// executable for that reason. A fault in another thread while the report is being written waits
// for the writer, which then ends the process; a fault inside the writer itself gets the default
// action at once. When the dump file cannot be created, no report is written and the process
// still ends the same way. Limits: the alternate signal stack is set up for the installing thread
// only (the main thread, during static initialisation), so a stack overflow is reported there; in
// other threads it ends the process without a report. The local-time offsets are computed for
// two years after installation; later the last known offset is used.
//
// Windows (crash_dump_win32.cpp): the filter is the unhandled-exception filter
// (SetUnhandledExceptionFilter), and std::terminate raises a non-continuable exception, so that an
// uncaught C++ exception reaches it too. On the first exception the filter removes itself and
// writes a minidump of the process (dbghelp's MiniDumpWriteDump, MiniDumpNormal, with the faulting
// thread and its exception) named ".\tq_%04d_%02d_%02d_%02d_%02d_%02d.dmp"; a file of that name is
// replaced. When the current folder is not writable (a program folder under a standard user), the
// dump goes to %LOCALAPPDATA%\RecMorph\ under the same name, and the filter says where on
// standard error and to the debugger ("crash dump written to PATH"). A fault raised by the faulting instruction itself (access violation, illegal
// instruction, division by zero, ...) then resumes at that instruction, where it recurs and, the
// filter being gone, gets the system's default handling, which ends the process. A fault raised by
// software would not recur, so the filter ends the process at once instead.
//
// At most one dump is written in a run.
#pragma once

namespace kernel {

// Installs the filter; the previous handlers are dropped. Meant for static initialisation, before
// the application object and any thread exist; later calls do nothing. Not to be called from two
// threads at once.
void InstallCrashDumpFilter();

// True once InstallCrashDumpFilter has run.
bool IsCrashDumpFilterInstalled();

// True while the process's fault handlers are the filter's: on POSIX the actions of the five
// signals and the std::terminate handler; on Windows the unhandled-exception filter and the
// std::terminate handler. For start-up checks; main thread.
bool CrashDumpFilterHandlesFaults();

}  // namespace kernel
