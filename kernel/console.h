// What a console program sets up on this platform before it writes or waits: how its output is
// shown, how the user's stop request reaches it, and which signals must not end it. Call from the
// main thread at start-up.
#pragma once

namespace kernel {

// Makes the console show the program's UTF-8 output as text: the console's output code page on
// Windows; nothing on POSIX, where the terminal decodes UTF-8 itself.
void UseUtf8ConsoleOutput();

// Standard output passes bytes unchanged (no LF to CR LF translation on Windows), for programs
// whose output is a protocol with its own line ends. Nothing to do on POSIX.
void UseBinaryStandardOutput();

// Calls handler when the user asks the program to stop: SIGINT or SIGTERM on POSIX; Ctrl-C or
// Ctrl-Break on Windows. The handler runs inside a signal handler or on a thread of the system's,
// so it may only set a volatile std::sig_atomic_t or a lock-free atomic flag. A later call
// replaces the handler.
void InstallStopHandler(void (*handler)());

// A write to a closed pipe, or past a file-size limit, fails with an error instead of ending the
// process (SIGPIPE and SIGXFSZ are ignored). Windows has neither signal: nothing to do there.
void IgnoreWriteSignals();

}  // namespace kernel
