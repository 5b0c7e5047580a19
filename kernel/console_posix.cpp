// Console set-up on POSIX: the terminal decodes UTF-8 and output is not translated; the protocol's
// own stream is a close-on-exec copy of descriptor 1 (fcntl, dup2 onto /dev/null).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "kernel/console.h"

namespace kernel {

void UseCallersConsole() {}

void UseUtf8ConsoleOutput() {}

void UseBinaryStandardOutput() {}

std::FILE* SeparateProtocolOutput() {
  std::fflush(stdout);
  const int copy = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::FILE* protocolOut = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
  std::FILE* out = stdout;
  if (protocolOut != nullptr && null >= 0 && ::dup2(null, 1) >= 0) {
    out = protocolOut;
    ::dup2(null, 2);
  } else if (protocolOut != nullptr) {
    std::fclose(protocolOut);
  } else if (copy >= 0) {
    ::close(copy);
  }
  if (null >= 0) ::close(null);
  return out;
}

void IgnoreWriteSignals() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kernel
