// Stop signals on sigaction and a self-pipe. The handler only stores a number, writes one byte and
// (on the second request) calls _exit, all async-signal-safe.
#include "kernel/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace kernel {

const char kStopRequestsHelp[] = "Ctrl-C, SIGTERM or SIGHUP stop it with 128 + the signal's number";

static_assert(kSignalHangUp == SIGHUP);

namespace {

std::atomic<int> g_nFirstSignal{0};  // the first request's signal number; 0 for none
int g_fdSignalRead = -1;             // the self-pipe; set once, before any handler is installed
int g_fdSignalWrite = -1;

extern "C" void OnStopSignal(int sig) {
  int expected = 0;
  if (!g_nFirstSignal.compare_exchange_strong(expected, sig)) {
    // A second request: end now. Our children are tied to our end and go with us.
    ::_exit(128 + sig);
  }
  const int saved = errno;
  const char byte = 1;
  if (::write(g_fdSignalWrite, &byte, 1) < 0) {
    // The pipe is full of earlier bytes; one is enough to wake the watcher.
  }
  errno = saved;
}

}  // namespace

bool InstallStopSignals(std::initializer_list<int> which) {
  if (g_fdSignalRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_fdSignalRead = fds[0];
    g_fdSignalWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool ok = true;
  for (int sig : which) ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
  return ok;
}

int StopSignalReceived() {
  return g_nFirstSignal.load();
}

int StopSignalDescriptor() {
  return g_fdSignalRead;
}

void ResetStopSignals() {
  if (g_fdSignalRead >= 0) {
    char buffer[64];
    while (::read(g_fdSignalRead, buffer, sizeof buffer) > 0) {
    }
  }
  g_nFirstSignal = 0;
}

}  // namespace kernel
