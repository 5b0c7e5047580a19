// What the shared stop request state (stop_signals.cpp) and the platform's stop_signals_*.cpp
// hand each other. Not for callers: they use kernel/stop_signals.h.
#pragma once

#include <atomic>

namespace kernel::stop_signals_backend {

// The first request's signal number; 0 for none.
extern std::atomic<int> g_nFirstSignal;
// The pipe whose read end a watcher waits on; set once, before any request can be reported.
extern int g_fdSignalRead;
extern int g_fdSignalWrite;

// Shared, for the platform's handler: records sig as the first request and answers true; for a
// second request it ends the process at once with the status 128 + sig (async-signal-safe).
bool RecordStopRequest(int sig);

// The platform's: reads whatever waits on the pipe's read end, without waiting for more.
void DrainStopPipe(int readFd);

}  // namespace kernel::stop_signals_backend
