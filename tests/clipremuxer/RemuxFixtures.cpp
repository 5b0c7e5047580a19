/*
 * Runs external programs as child processes, capturing their stdout and stderr through one poll
 * loop. Encodes ffmpeg's test pattern once per argument list into a cache that lasts for the
 * process. Cuts the raw streams into per-picture payloads by scanning for start codes, and stamps
 * those payloads as TQV frames. RemuxTest gives each test its own temporary folder, made in SetUp
 * and removed in TearDown, which Path and Listing resolve against. Run underlies RunRemuxer,
 * Probe, DecodeErrors and Encode, and it resolves bare program names through execvp's PATH search.
 */
#include "tests/clipremuxer/RemuxFixtures.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "clipremuxer/AviWriter.h"
#include "tests/support/TempFolder.h"
#include "tools/samplemaker/AccessUnits.h"

namespace remuxtest {
namespace {

// Keeps only the bytes of each access unit that SplitAccessUnits finds, moving them out of the
// unit; the unit's other fields are dropped.
std::vector<std::vector<std::uint8_t>> UnitsOf(const std::vector<std::uint8_t>& stream,
                                               VideoCodec codec) {
  std::vector<std::vector<std::uint8_t>> out;
  for (AccessUnit& unit : SplitAccessUnits(stream, codec)) out.push_back(std::move(unit.bytes));
  return out;
}

// Returns every offset where pattern starts, overlapping hits included, because the search resumes
// one byte past each hit rather than past its end; e.g. {0,0} in {0,0,0} gives offsets 0 and 1.
std::vector<std::size_t> Find(const std::vector<std::uint8_t>& data,
                              std::initializer_list<std::uint8_t> pattern) {
  std::vector<std::size_t> hits;
  auto it = data.begin();
  while ((it = std::search(it, data.end(), pattern.begin(), pattern.end())) != data.end()) {
    hits.push_back(static_cast<std::size_t>(it - data.begin()));
    ++it;
  }
  return hits;
}

// Each piece runs from one start to the next, the last to the end of data; bytes before starts[0]
// are dropped and starts must be ascending and within data. E.g. starts {2,5} on 8 bytes give
// [2,5) and [5,8).
std::vector<std::vector<std::uint8_t>> Cut(const std::vector<std::uint8_t>& data,
                                           const std::vector<std::size_t>& starts) {
  std::vector<std::vector<std::uint8_t>> out;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : data.size();
    out.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                     data.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return out;
}

}  // namespace

// When the pipes cannot be made, or fork fails and waitpid is skipped, the result keeps exitCode
// -1.
RunResult Run(const std::vector<std::string>& args, rlim_t fileSizeLimit) {
  RunResult result;
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the exec'd program; dup2 does not carry that flag, so the
  // copies on descriptors 1 and 2 stay open in the child.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return result;
  std::vector<char*> argv;
  // execvp needs a null-terminated array of char*; the pointers refer to args' own buffers, which
  // stay alive through fork and exec.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // The limit is set only in the forked child, so the test process is unaffected; only the
    // child's writes past it fail.
    if (fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // Both pipes are drained together so that a child filling one while the other is being read
  // cannot block; a descriptor set to -1 is skipped by the loop and ignored by poll.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // A failing poll, including one interrupted by a signal, ends the reading early; the child is
    // still reaped below.
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // End of file and a read error both close that pipe and count it out of open.
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // A normal exit gives its status, a signal gives 128 plus its number, e.g. 143 for SIGTERM; 127
  // comes from the child when execvp failed.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
}

RunResult RunRemuxer(const std::string& recording, const std::string& output,
                     rlim_t fileSizeLimit) {
  return Run({CLIPREMUXER_EXE, recording, output}, fileSizeLimit);
}

namespace {

// The lines of text that begin with prefix, each with its CR LF.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline still counts and runs to the end of text; each line keeps its
    // terminator.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    pos = end;
  }
  return lines;
}

}  // namespace

// Every prefixed line that is not a fact line counts, whatever character follows the prefix.
std::vector<std::string> ProtocolLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : LinesStartingWith(text, "@@[cv]")) {
    if (line.rfind("@@[cv]=", 0) != 0) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> FactLines(const std::string& text) {
  return LinesStartingWith(text, "@@[cv]=");
}

// Stream fields come from key=value lines, a repeated key overwriting the earlier value; missing
// fields are simply absent from the map.
std::map<std::string, std::string> Probe(const std::string& file) {
  std::map<std::string, std::string> values;
  const RunResult stream =
      Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
           "stream=codec_name,width,height,r_frame_rate,nb_read_frames,nb_frames", "-of",
           "default=noprint_wrappers=1", file});
  std::istringstream lines(stream.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  const RunResult packets = Run({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                 "-show_entries", "packet=flags", "-of", "csv=p=0", file});
  // One csv line per packet: every line counts as a packet, and one whose flags contain K as a key
  // packet; if ffprobe fails both stay 0.
  int keys = 0, all = 0;
  std::istringstream flags(packets.out);
  for (std::string line; std::getline(flags, line);) {
    ++all;
    if (line.find('K') != std::string::npos) ++keys;
  }
  values["keys"] = std::to_string(keys);
  values["packets"] = std::to_string(all);
  return values;
}

// Decoding to the null muxer makes ffmpeg read every frame; the result is empty only when nothing
// was printed and the exit code was 0, otherwise it ends with "exit " and the code.
std::string DecodeErrors(const std::string& file) {
  const RunResult run = Run({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-f", "null", "-"});
  return run.out + run.err + (run.exitCode == 0 ? "" : "exit " + std::to_string(run.exitCode));
}

const std::vector<std::uint8_t>& Encode(const std::vector<std::string>& codecArgs, int frames) {
  static std::map<std::string, std::vector<std::uint8_t>> cache;
  // The key is the frame count followed by each argument after a space, e.g. "30 -c:v mjpeg -f
  // mjpeg"; references stay valid because std::map never moves its elements, and the map has no
  // lock, so callers use it from one thread.
  std::string key = std::to_string(frames);
  for (const std::string& a : codecArgs) key += " " + a;
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;

  std::vector<std::uint8_t> bytes;
  {
    // The raw stream lives in a temporary folder that is removed at the end of this block, after
    // its bytes have been read.
    const testsupport::TempFolder dir("rmremux_enc");
    const std::string raw = dir.Utf8("stream");
    std::vector<std::string> args = {"ffmpeg",    "-nostdin",
                                     "-v",        "error",
                                     "-f",        "lavfi",
                                     "-i",        "testsrc2=size=320x240:rate=25",
                                     "-frames:v", std::to_string(frames),
                                     "-pix_fmt",  "yuv420p"};
    // For MJPEG the pixel format value, which is args.back() at this point, becomes yuvj420p.
    if (std::find(codecArgs.begin(), codecArgs.end(), "mjpeg") != codecArgs.end()) {
      args.back() = "yuvj420p";
    }
    args.insert(args.end(), codecArgs.begin(), codecArgs.end());
    args.push_back(raw);
    // A failed encode leaves bytes empty, and that empty result is cached too, so later calls with
    // the same key return it without retrying.
    if (Run(args).exitCode == 0) {
      const std::string text = ReadFile(raw);
      bytes.assign(text.begin(), text.end());
    }
  }
  return cache.emplace(key, std::move(bytes)).first->second;
}

std::vector<std::vector<std::uint8_t>> SplitH264(const std::vector<std::uint8_t>& stream) {
  return UnitsOf(stream, VideoCodec::kH264);
}

std::vector<std::vector<std::uint8_t>> SplitHevc(const std::vector<std::uint8_t>& stream) {
  return UnitsOf(stream, VideoCodec::kH265);
}

std::vector<std::vector<std::uint8_t>> SplitMpeg4(const std::vector<std::uint8_t>& stream) {
  // A picture begins at the first header (VOS, GOV, ...) before its VOP, or at the VOP itself.
  std::vector<std::size_t> starts;
  std::size_t from = 0;
  // The header scan starts 4 bytes past the previous VOP, so headers belonging to an earlier
  // picture are never taken; the first matching header before this VOP wins.
  for (std::size_t vop : Find(stream, {0, 0, 1, 0xB6})) {
    std::size_t start = vop;
    for (std::size_t i = from; i + 3 < vop; ++i) {
      if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 &&
          (stream[i + 3] <= 0x2F || stream[i + 3] == 0xB0 || stream[i + 3] == 0xB3 ||
           stream[i + 3] == 0xB5 || stream[i + 3] == 0xB2)) {
        start = i;
        break;
      }
    }
    // The first picture always starts at 0, so bytes before its header stay with it instead of
    // being dropped by Cut.
    starts.push_back(starts.empty() ? 0 : start);
    from = vop + 4;
  }
  return Cut(stream, starts);
}

std::vector<std::vector<std::uint8_t>> SplitMjpeg(const std::vector<std::uint8_t>& stream) {
  // Each picture starts at an SOI marker followed by the next marker's FF byte; bytes before the
  // first one are dropped.
  return Cut(stream, Find(stream, {0xFF, 0xD8, 0xFF}));
}

std::vector<TqvFrame> Frames(const std::vector<std::vector<std::uint8_t>>& payloads,
                             std::uint64_t stepMs, std::int32_t type) {
  std::vector<TqvFrame> frames;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    // Stamps are i * stepMs, e.g. with the default 40 the fourth payload gets 120; all frames
    // share one type.
    frames.push_back({type, i * stepMs, payloads[i]});
  }
  return frames;
}

std::string ReadFile(const std::string& path) {
  // A missing or unreadable file reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before returning; an existing file is truncated first.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void RemuxTest::SetUp() {
  // m_dir keeps the folder's path so Path and Listing work on it directly.
  m_temp = std::make_unique<testsupport::TempFolder>("rmremux");
  m_dir = m_temp->Path();
}

void RemuxTest::TearDown() {
  // Resetting removes the folder with everything the test wrote.
  m_temp.reset();
}

std::vector<std::string> RemuxTest::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because directory_iterator yields entries in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

int WriteOpenDmlMjpeg(const std::string& path, int frames) {
  const auto pictures = SplitMjpeg(Encode(kMjpegArgs, frames));
  // Fewer or more pictures than asked, e.g. from a failed encode, give -1 before any file is made.
  if (pictures.size() != static_cast<std::size_t>(frames)) return -1;
  std::int64_t total = 0;
  for (const auto& picture : pictures) total += static_cast<std::int64_t>(picture.size());
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // The writer is given a third of the total picture bytes.
  clipremuxer::CAviWriter writer(total / 3);
  clipremuxer::AviStreamSetup setup;
  setup.codec = AV_CODEC_ID_MJPEG;
  setup.width = 320;
  setup.height = 240;
  bool written = writer.Open(fd, setup);
  // Writing stops at the first failed frame; each frame gets its own heap copy because WriteFrame
  // takes a unique_ptr.
  for (std::size_t i = 0; written && i < pictures.size(); ++i) {
    auto payload = std::make_unique<std::uint8_t[]>(pictures[i].size());
    std::memcpy(payload.get(), pictures[i].data(), pictures[i].size());
    written = writer.WriteFrame(std::move(payload), pictures[i].size(),
                                static_cast<std::int64_t>(i), true);
  }
  // On failure the descriptor is closed here; on success it stays open and the caller owns it.
  if (!written || !writer.Finish()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace remuxtest
