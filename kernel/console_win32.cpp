// Console set-up on Windows: the starter's console for a window program (AttachConsole,
// CONOUT$), UTF-8 as the console's output code page, binary standard output on
// request, and the protocol's own stream on a copy of descriptor 1 (_dup, _dup2 onto NUL).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "kernel/console.h"

namespace kernel {

namespace {

// Points stream at the console when its standard handle leads nowhere.
void ToConsoleWhenUnset(std::FILE* stream, DWORD which, const char* device, const char* mode) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return;
  if (std::freopen(device, mode, stream) == nullptr) return;
  ::SetStdHandle(which, reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
}

}  // namespace

void UseCallersConsole() {
  // Fails when this process already has a console, or its starter has none: nothing to do then.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  ToConsoleWhenUnset(stdin, STD_INPUT_HANDLE, "CONIN$", "r");
  ToConsoleWhenUnset(stdout, STD_OUTPUT_HANDLE, "CONOUT$", "w");
  ToConsoleWhenUnset(stderr, STD_ERROR_HANDLE, "CONOUT$", "w");
}

void UseUtf8ConsoleOutput() {
  ::SetConsoleOutputCP(CP_UTF8);
}

void UseBinaryStandardOutput() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

std::FILE* SeparateProtocolOutput() {
  std::fflush(stdout);
  const int copy = ::_dup(1);
  if (copy >= 0) ::_setmode(copy, _O_BINARY);  // the protocol's lines end in CR LF exactly
  std::FILE* protocolOut = copy >= 0 ? ::_fdopen(copy, "wb") : nullptr;
  const int null = ::_open("NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  std::FILE* out = stdout;
  if (protocolOut != nullptr && null >= 0 && ::_dup2(null, 1) == 0) {
    out = protocolOut;
    ::_dup2(null, 2);
  } else if (protocolOut != nullptr) {
    std::fclose(protocolOut);
  } else if (copy >= 0) {
    ::_close(copy);
  }
  if (null >= 0) ::_close(null);
  return out;
}

void IgnoreWriteSignals() {}

}  // namespace kernel
