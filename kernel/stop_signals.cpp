// What stop requests do alike on every platform: the first request is kept and a second one ends
// the process; the queries and the reset.
#include <cstdlib>

#include "kernel/child_groups.h"
#include "kernel/stop_signals.h"
#include "kernel/stop_signals_backend.h"

namespace kernel {

namespace stop_signals_backend {

std::atomic<int> g_nFirstSignal{0};
int g_fdSignalRead = -1;
int g_fdSignalWrite = -1;

bool RecordStopRequest(int sig) {
  int expected = 0;
  if (!g_nFirstSignal.compare_exchange_strong(expected, sig)) {
    // A second request: end now. Our children are tied to our end (on POSIX each child itself,
    // on Windows our job objects with all they hold); on POSIX what a child started has no such
    // tie, so every child's whole group is ended first. Both calls are async-signal-safe.
    EndChildGroupsAtOnce();
    std::_Exit(128 + sig);
  }
  return true;
}

}  // namespace stop_signals_backend

using namespace stop_signals_backend;

int StopSignalReceived() {
  return g_nFirstSignal.load();
}

int StopSignalDescriptor() {
  return g_fdSignalRead;
}

void ResetStopSignals() {
  if (g_fdSignalRead >= 0) DrainStopPipe(g_fdSignalRead);
  g_nFirstSignal = 0;
}

}  // namespace kernel
