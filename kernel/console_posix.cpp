// Console set-up on POSIX: the stop request is SIGINT or SIGTERM, delivered through sigaction.
#include <signal.h>

#include <atomic>

#include "kernel/console.h"

namespace kernel {

namespace {

// Set before the signals are routed here; read in the signal handler.
std::atomic<void (*)()> g_stopHandler{nullptr};

extern "C" void OnStopSignal(int) {
  if (auto handler = g_stopHandler.load()) handler();
}

}  // namespace

void UseUtf8ConsoleOutput() {}

void UseBinaryStandardOutput() {}

void InstallStopHandler(void (*handler)()) {
  g_stopHandler.store(handler);
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void IgnoreWriteSignals() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kernel
