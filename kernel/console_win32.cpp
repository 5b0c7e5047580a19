// Console set-up on Windows: UTF-8 as the console's output code page, binary standard output on
// request, and Ctrl-C and Ctrl-Break through SetConsoleCtrlHandler (the system calls the routine
// on a thread of its own).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "kernel/console.h"

namespace kernel {

namespace {

std::atomic<void (*)()> g_stopHandler{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (auto handler = g_stopHandler.load()) handler();
  return TRUE;  // handled: the process goes on and stops on its own
}

}  // namespace

void UseUtf8ConsoleOutput() {
  ::SetConsoleOutputCP(CP_UTF8);
}

void UseBinaryStandardOutput() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

void InstallStopHandler(void (*handler)()) {
  g_stopHandler.store(handler);
  ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

void IgnoreWriteSignals() {}

}  // namespace kernel
