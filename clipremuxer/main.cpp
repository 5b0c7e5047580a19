// ClipRemuxer RECORDING OUTPUT: the companion converter. Rewraps the video of a TQV recording
// into an AVI file without re-encoding, reporting progress and errors on standard output in the
// line protocol the tool reads (see ProtocolWriter.h).
//
// Exit codes: 0 success, 1 conversion failed (after its error line), 2 wrong arguments.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "clipremuxer/ClipRemuxer.h"
#include "clipremuxer/ProtocolWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ClipRemuxer RECORDING OUTPUT\n");
    return 2;
  }
  // A file-size limit must show as a failed write (EFBIG), not end the process; a closed pipe to
  // the tool must not end the conversion either.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // Standard output and standard error are the tool's pipe: they carry protocol lines only. The
  // protocol goes out through a copy of standard output; descriptors 1 and 2 themselves go to
  // /dev/null, so that the recording reader's traces and FFmpeg's messages stay off the pipe.
  // CLIPREMUXER_VERBOSE lets both through, as they are.
  const bool verbose = std::getenv("CLIPREMUXER_VERBOSE") != nullptr;
  av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET);
  FILE* out = stdout;
  if (!verbose) {
    std::fflush(stdout);
    const int copy = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    FILE* protocolOut = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
    if (protocolOut != nullptr && null >= 0 && ::dup2(null, 1) >= 0 && ::dup2(null, 2) >= 0) {
      out = protocolOut;
    }
    if (null >= 0) ::close(null);
  }

  clipremuxer::CProtocolWriter protocol(out, argv[1]);
  clipremuxer::CClipRemuxer remuxer(protocol);
  return remuxer.Run(argv[1], argv[2]);
}
