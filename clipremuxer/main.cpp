// ClipRemuxer RECORDING OUTPUT: the companion converter. Rewraps the video of a TQV recording
// into an AVI file without re-encoding, reporting progress and errors on standard output in the
// line protocol the tool reads (see ProtocolWriter.h).
//
// Exit codes: 0 success, 1 conversion failed (after its error line), 2 wrong arguments.
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "clipremuxer/ClipRemuxer.h"
#include "clipremuxer/ProtocolWriter.h"
#include "kernel/console.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ClipRemuxer RECORDING OUTPUT\n");
    return 2;
  }
  // A file-size limit must show as a failed write (EFBIG), not end the process; a closed pipe to
  // the tool must not end the conversion either.
  kernel::IgnoreWriteSignals();
  // Standard output and standard error are the tool's pipe: they carry protocol lines only. The
  // protocol goes out through a copy of standard output; descriptors 1 and 2 themselves go to the
  // null device, so that the recording reader's traces and FFmpeg's messages stay off the pipe.
  // CLIPREMUXER_VERBOSE lets both through, as they are.
  const bool verbose = std::getenv("CLIPREMUXER_VERBOSE") != nullptr;
  av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET);
  FILE* out = stdout;
  if (verbose) {
    // The protocol's lines end in CR LF exactly; no translation may add to them.
    kernel::UseBinaryStandardOutput();
  } else {
    out = kernel::SeparateProtocolOutput();
  }

  clipremuxer::CProtocolWriter protocol(out, argv[1]);
  clipremuxer::CClipRemuxer remuxer(protocol);
  return remuxer.Run(argv[1], argv[2]);
}
