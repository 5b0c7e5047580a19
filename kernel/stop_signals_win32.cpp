// Stop requests on Windows: SetConsoleCtrlHandler. The system calls the routine on a thread of its
// own, so it may do more than a signal handler could; it still only stores a number, writes one
// byte and (on the second request) ends the process.
//
// The watchable descriptor is the read end of a C run-time pipe; the routine writes one byte into
// it per request. Started by the console launcher, the process also takes a Ctrl-C the launcher
// passes on through its stop event (a wait of the thread pool calls the same routine).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "kernel/console_launcher.h"
#include "kernel/stop_signals.h"
#include "kernel/stop_signals_backend.h"

namespace kernel {

using namespace stop_signals_backend;

const char kStopRequestsHelp[] = "Ctrl-C or Ctrl-Break stop it with 130";

namespace {

std::atomic<unsigned> g_uWanted{0};  // bit n set: requests reported as signal n are caught

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return SIGINT;
    case CTRL_CLOSE_EVENT:
      return kSignalHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return SIGTERM;
    default:
      return 0;
  }
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  const int sig = SignalOf(event);
  if (sig == 0 || (g_uWanted.load() & (1u << sig)) == 0) return FALSE;  // the default: end now
  RecordStopRequest(sig);
  const char byte = 1;
  if (::_write(g_fdSignalWrite, &byte, 1) < 0) {
    // The pipe is full of earlier bytes; one is enough to wake the watcher.
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this routine returns. Holding on gives the main
    // thread the few seconds the system allows to end cleanly; its exit ends this thread too.
    ::Sleep(INFINITE);
  }
  return TRUE;
}

// A Ctrl-C passed on by the console launcher that started this process (console_launcher.h):
// the same as one from the console.
VOID CALLBACK OnForwardedStop(PVOID, BOOLEAN) {
  OnConsoleControl(CTRL_C_EVENT);
}

// Watches the launcher's stop event when there is one; once per process.
void WatchLauncherStopEvent() {
  static bool s_bWatching = false;
  if (s_bWatching) return;
  s_bWatching = true;
  const HANDLE event =
      ::OpenEventW(SYNCHRONIZE, FALSE, StopEventNameFor(::GetCurrentProcessId()).c_str());
  if (event == nullptr) return;  // not started by the launcher
  HANDLE wait = nullptr;
  ::RegisterWaitForSingleObject(&wait, event, &OnForwardedStop, nullptr, INFINITE,
                                WT_EXECUTEDEFAULT);
}

}  // namespace

bool InstallStopSignals(std::initializer_list<int> which) {
  if (g_fdSignalRead < 0) {
    int fds[2];
    if (::_pipe(fds, 4096, _O_BINARY | _O_NOINHERIT) != 0) return false;
    g_fdSignalRead = fds[0];
    g_fdSignalWrite = fds[1];
  }
  unsigned wanted = g_uWanted.load();
  bool ok = true;
  for (int sig : which) {
    if (sig == SIGINT || sig == SIGTERM || sig == kSignalHangUp) {
      wanted |= 1u << sig;
    } else {
      ok = false;
    }
  }
  g_uWanted.store(wanted);
  WatchLauncherStopEvent();
  return ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE) != 0 && ok;
}

void stop_signals_backend::DrainStopPipe(int readFd) {
  // Read only what is there: a read from an empty pipe would wait.
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(readFd));
  DWORD available = 0;
  char buffer[64];
  while (::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    if (::_read(readFd, buffer, available < sizeof buffer ? available : sizeof buffer) <= 0) break;
  }
}

}  // namespace kernel
