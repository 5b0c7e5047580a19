// The console half of a window program on Windows. A program built as a window program (no
// console window of its own when started from the Start menu or Explorer) gets a small console
// program beside it with the same name (recmorph.com beside recmorph.exe); cmd and PowerShell find
// the .com first when the user types the bare name, and start it in their console.
//
// Only the Windows build has this concept (console_launcher_win32.cpp); POSIX programs are started
// from a terminal as they are.
#pragma once

#include <string>

namespace kernel {

// Starts the program at this executable's path with its extension replaced by programExtension
// (".exe"), with this process's command line after the program's name passed on unchanged, this
// process's three standard handles and its current folder. Waits until that program ends and
// answers its exit status. This process does not end on Ctrl-C or Ctrl-Break while it waits:
// - The program runs in a process group of its own, so that the console's Ctrl-C never reaches
//   it directly (it may share this console, see UseCallersConsole in kernel/console.h). Each
//   Ctrl-C this process receives is passed on once, by setting the event named
//   StopEventNameFor(the program's process id), which the program's InstallStopSignals
//   (kernel/stop_signals.h) watches as one more Ctrl-C.
// - Ctrl-Break and the console's closing reach every process on the console, the program too
//   once it shares it; they are not passed on.
// When the program cannot be started, writes why to standard error and answers 127. Call once,
// from main.
int RunWindowProgramBeside(const wchar_t* programExtension);

// The name of the event by which the launcher of the process processId passes on Ctrl-C: an
// auto-reset event in the session's namespace, made before that process runs and kept until it
// has ended.
std::wstring StopEventNameFor(unsigned long processId);

}  // namespace kernel
