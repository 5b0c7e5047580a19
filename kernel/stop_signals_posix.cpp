// Stop signals on sigaction and a self-pipe. The handler only stores a number, writes one byte and
// (on the second request) ends the process, all async-signal-safe.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/stop_signals.h"
#include "kernel/stop_signals_backend.h"

namespace kernel {

const char kStopRequestsHelp[] = "Ctrl-C, SIGTERM or SIGHUP stop it with 128 + the signal's number";

static_assert(kSignalHangUp == SIGHUP);

using namespace stop_signals_backend;

namespace {

extern "C" void OnStopSignal(int sig) {
  RecordStopRequest(sig);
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

void stop_signals_backend::DrainStopPipe(int readFd) {
  // The pipe does not block: the reads end when it is empty.
  char buffer[64];
  while (::read(readFd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace kernel
