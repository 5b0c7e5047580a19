// What a console program sets up on this platform before it writes or waits: how its output is
// shown, where its standard output goes, and which signals must not end it. Call from the main
// thread at start-up. (The user's stop requests: kernel/stop_signals.h.)
#pragma once

#include <cstdio>

namespace kernel {

// For a program that also runs as a window program (recmorph.exe on Windows has no console of its
// own): when it writes to the user instead (the batch, the help), it uses the console of the
// process that started it, when that has one (cmd, PowerShell, the console launcher of
// kernel/console_launcher.h): attaches to it, so that Ctrl-C there reaches this process too, and
// points the standard streams that lead nowhere at it. Streams given as a pipe, a file or a
// console stay where they lead. Nothing on POSIX, where a program has the terminal it was started
// from. Call from the main thread before anything is written, and before UseUtf8ConsoleOutput.
void UseCallersConsole();

// Makes the console show the program's UTF-8 output as text: the console's output code page on
// Windows; nothing on POSIX, where the terminal decodes UTF-8 itself.
void UseUtf8ConsoleOutput();

// Standard output passes bytes unchanged (no LF to CR LF translation on Windows), for programs
// whose output is a protocol with its own line ends. Nothing to do on POSIX.
void UseBinaryStandardOutput();

// Keeps standard output for a protocol alone: answers a stream on a copy of standard output
// (binary on Windows, close-on-exec on POSIX) and points the descriptors 1 and 2 themselves at the
// null device, so that whatever else the process writes there (library messages, traces) never
// mixes with the protocol's lines. Answers stdout, with nothing changed, when that fails. Call
// before any other thread writes to standard output; the stream lives until the process ends.
std::FILE* SeparateProtocolOutput();

// A write to a closed pipe, or past a file-size limit, fails with an error instead of ending the
// process (SIGPIPE and SIGXFSZ are ignored). Windows has neither signal: nothing to do there.
void IgnoreWriteSignals();

}  // namespace kernel
