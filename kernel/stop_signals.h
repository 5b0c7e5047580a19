// Requests from outside to end the program: on POSIX the signals SIGINT (Ctrl-C), SIGTERM and
// SIGHUP. Windows has console control events instead, reported under the same numbers: Ctrl-C and
// Ctrl-Break as SIGINT, the console's closing as kSignalHangUp, the user's logoff and the system's
// shutdown as SIGTERM. The system ends a process a few seconds after its console closes, whatever
// it does; until then the program has that time to end cleanly.
//
// After InstallStopSignals(), the first request of the chosen kinds is recorded and reported, and
// the program decides how to end cleanly. A second request while the first is being handled ends
// the process at once with the status 128 + the request's signal number; first it ends its
// children's whole process groups (child_groups.h), so that nothing a child started lives on.
//
// Threads: InstallStopSignals and ResetStopSignals from the main thread, before or between uses;
// the queries from any thread.
#pragma once

#include <initializer_list>

namespace kernel {

// The hang-up request's number: SIGHUP, which has the value 1 on POSIX systems; Windows has no
// SIGHUP and reports the console's closing under this number.
inline constexpr int kSignalHangUp = 1;

// Starts catching the given signals (a subset of SIGINT, SIGTERM, kSignalHangUp). False when the
// handlers could not be installed.
bool InstallStopSignals(std::initializer_list<int> which);

// The signal number of the first request received, or 0 when none has come.
int StopSignalReceived();

// A descriptor that becomes readable when a request arrives, for an event loop to watch; -1 before
// InstallStopSignals. Whoever watches it reads the byte waiting on it.
int StopSignalDescriptor();

// Forgets the requests received so far, so that the next one counts as the first again.
void ResetStopSignals();

// The requests a user stops a console program with here and the exit status it then ends with, in
// words for the program's help: "Ctrl-C, SIGTERM or SIGHUP stop it with 128 + the signal's number"
// on POSIX, "Ctrl-C or Ctrl-Break stop it with 130" on Windows.
extern const char kStopRequestsHelp[];

}  // namespace kernel
