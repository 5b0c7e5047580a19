// ClipRemuxer RECORDING OUTPUT: the companion converter. Rewraps the video of a TQV recording
// into an AVI file without re-encoding, reporting progress and errors on standard output in the
// line protocol the tool reads (see ProtocolWriter.h). The AVI is read back (headers, indexes,
// SHA-256) before it goes into place; --no-verify and --no-hash, before RECORDING, leave that
// out (for measuring what it costs). --hash-recording adds the recording's SHA-256, taken from the
// bytes the conversion reads, as the fact "recording_sha256" (it is left out of the usage text,
// which the tool's tests fix).
//
// ClipRemuxer --verify FILE [--frames N]: checks an AVI from its headers and indexes
// (CAviVerifier) and prints one line: "OK CODEC WxH, F frames, S s, B bytes, sha256 HEX" for a
// sound file (holding N frames, when N is given), "FAIL REASON" for any other.
//
// Exit codes: 0 success (a sound file), 1 conversion failed (after its error line) or the file is
// not sound, 2 wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "clipremuxer/AviVerifier.h"
#include "clipremuxer/ClipRemuxer.h"
#include "clipremuxer/ProtocolWriter.h"
#include "kernel/console.h"
#include "kernel/file_read.h"
#include "recording/Sha256.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: ClipRemuxer [--no-verify] [--no-hash] RECORDING OUTPUT\n"
               "       ClipRemuxer --verify FILE [--frames N]\n");
  return 2;
}

int Verify(const char* path, long long expected) {
  const int fd = kernel::OpenForReading(path);
  if (fd < 0) {
    std::printf("FAIL 无法打开文件\n");
    return 1;
  }
  const clipremuxer::AviCheck check = clipremuxer::CAviVerifier::Verify(fd, expected);
  std::string line = clipremuxer::CAviVerifier::Describe(check);
  std::string digest;
  if (check.sound) {
    digest = Sha256OfFd(fd);
    if (digest.empty()) line = "无法读取文件";
  }
  kernel::CloseReadFile(fd);
  const bool sound = check.sound && !digest.empty();
  std::printf("%s %s%s\n", sound ? "OK" : "FAIL", line.c_str(),
              sound ? (", sha256 " + digest).c_str() : "");
  return sound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--verify") == 0) {
    long long expected = -1;
    if (argc == 5 && std::strcmp(argv[3], "--frames") == 0) {
      char* end = nullptr;
      expected = std::strtoll(argv[4], &end, 10);
      if (end == argv[4] || *end != '\0' || expected < 0) return Usage();
    } else if (argc != 3) {
      return Usage();
    }
    return Verify(argv[2], expected);
  }
  clipremuxer::RemuxOptions options;
  int first = 1;
  for (; first < argc - 2; ++first) {
    if (std::strcmp(argv[first], "--no-verify") == 0) {
      options.verify = false;
    } else if (std::strcmp(argv[first], "--no-hash") == 0) {
      options.hash = false;
    } else if (std::strcmp(argv[first], "--hash-recording") == 0) {
      options.hashRecording = true;
    } else {
      return Usage();
    }
  }
  if (argc - first != 2) return Usage();
  const char* recording = argv[first];
  const char* output = argv[first + 1];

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

  clipremuxer::CProtocolWriter protocol(out, recording);
  clipremuxer::CClipRemuxer remuxer(protocol, options);
  return remuxer.Run(recording, output);
}
