// The console half of a window program on Windows. A program built as a window program (no
// console window of its own when started from the Start menu or Explorer) gets a small console
// program beside it with the same name (recmorph.com beside recmorph.exe); cmd and PowerShell find
// the .com first when the user types the bare name, and start it in their console.
//
// Only the Windows build has this concept (console_launcher_win32.cpp); POSIX programs are started
// from a terminal as they are.
#pragma once

namespace kernel {

// Starts the program at this executable's path with its extension replaced by programExtension
// (".exe"), with this process's command line after the program's name passed on unchanged, this
// process's three standard handles and its current folder. Waits until that program ends and
// answers its exit status. Ctrl-C and Ctrl-Break are left to the program (it shares this console
// when it attaches to it, see UseCallersConsole in kernel/console.h): this process does not end
// on them. When the program cannot be started, writes why to standard error and answers 127.
// Call once, from main.
int RunWindowProgramBeside(const wchar_t* programExtension);

}  // namespace kernel
