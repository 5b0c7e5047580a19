// clipremuxer_bench [--dir DIR] [--sizes MB,MB,...] [--runs N]
//
// Encodes a high-rate H.264 test pattern once with the installed ffmpeg, repeats its pictures up
// to each size (every repetition starts at an IDR picture with its parameter sets, so the result
// is one valid stream), and writes it both as a TQV recording (one picture per record, 40 ms
// stamps) and as the raw stream. Then, with both files read once so the page cache is warm, it
// times ClipRemuxer on the recording and `ffmpeg -f h264 -i STREAM -c copy OUT.avi` on the stream,
// the best of N runs each, and prints wall time, peak resident memory and the ratio. The two take
// turns at going first, and every run starts after its earlier output was removed and the page
// cache's dirty pages written back (sync), so that no run pays for another's write-back.
// Afterwards ffprobe counts the packets of both AVIs, and an output past 1 GiB must be OpenDML
// (a RIFF AVIX part); a wrong count or a missing AVIX part ends the benchmark with exit status 1.
//
// For the largest size (1 GiB or more) it then measures against `dd bs=1M` of the same recording,
// on the disk folder and on a tmpfs (/dev/shm): ClipRemuxer as it runs in a batch (with the
// read-back of the AVI and its SHA-256), with the read-back but no hash, and with neither. The four
// alternate, each run after a sync, and the medians are printed with the ratio to dd and the cost
// of the verification; the user CPU of ClipRemuxer (with and without the hash) is compared with
// that of `ffmpeg -c copy`. `ClipRemuxer --verify` on the last AVI then shows what the read-back
// and SHA-256 of the AVI cost on their own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BaseStream.h"
#include "tests/support/TempFolder.h"
#include "tools/samplemaker/AccessUnits.h"
#include "tools/samplemaker/TqvWriter.h"

namespace {

struct Measure {
  int status = -1;
  double seconds = 0;
  double userSeconds = 0;
  long maxRssKiB = 0;
};

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs args with standard output and error on /dev/null (or into capture), measuring the child.
Measure RunChild(const std::vector<std::string>& args, std::string* capture = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFd[2] = {-1, -1};
  if (capture != nullptr && ::pipe(pipeFd) != 0) return {};
  const double start = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(capture != nullptr ? pipeFd[1] : null, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (capture != nullptr) {
    ::close(pipeFd[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0) capture->append(buffer, n);
    ::close(pipeFd[0]);
  }
  Measure m;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) == pid) {
    m.seconds = Now() - start;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.maxRssKiB = usage.ru_maxrss;
    m.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
  }
  return m;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Warm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
}

// Whether the AVI has a second RIFF part of form AVIX (OpenDML).
bool HasAvix(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t offset = 0;
  int parts = 0;
  bool avix = false;
  while (true) {
    char head[12];
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(head, 12)) break;
    if (std::memcmp(head, "RIFF", 4) != 0) break;
    std::uint32_t size;
    std::memcpy(&size, head + 4, 4);
    if (std::memcmp(head + 8, "AVIX", 4) == 0) avix = true;
    ++parts;
    offset += 8 + size + (size & 1);
  }
  return avix && parts >= 2;
}

// The video packets ffprobe reads from the file, or -1 when it cannot tell.
long CountPackets(const std::string& path) {
  std::string out;
  const Measure m = RunChild({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
                              "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path},
                             &out);
  if (m.status != 0 || out.empty()) return -1;
  return std::strtol(out.c_str(), nullptr, 10);
}

// Removes the output of the next run and writes every dirty page back, so that the run starts
// clean.
void Settle(const std::string& output) {
  std::filesystem::remove(output);
  ::sync();
}

// dd against ClipRemuxer (with read-back and hash, read-back only, neither) on recording, writing
// into dir; prints the medians. False when a run failed.
bool DdSeries(const std::string& label, const std::string& recording, const std::string& dir,
              int runs, double* userOfFull, double* userOfVerified) {
  const std::string copy = dir + "/dd.copy", out = dir + "/series.avi";
  const std::vector<std::vector<std::string>> commands = {
      {"dd", "if=" + recording, "of=" + copy, "bs=1M", "status=none"},
      {CLIPREMUXER_EXE, recording, out},
      {CLIPREMUXER_EXE, "--no-hash", recording, out},
      {CLIPREMUXER_EXE, "--no-verify", "--no-hash", recording, out},
  };
  std::vector<std::vector<double>> times(commands.size());
  std::vector<double> user, userVerified;
  Warm(recording);
  for (int r = 0; r < runs; ++r) {
    for (std::size_t turn = 0; turn < commands.size(); ++turn) {
      const std::size_t which = (r + turn) % commands.size();
      Settle(which == 0 ? copy : out);
      const Measure m = RunChild(commands[which]);
      if (m.status != 0) {
        std::fprintf(stderr, "clipremuxer_bench: %s run %zu failed (%d)\n", label.c_str(), which,
                     m.status);
        return false;
      }
      times[which].push_back(m.seconds);
      if (which == 1) user.push_back(m.userSeconds);
      if (which == 2) userVerified.push_back(m.userSeconds);
    }
  }
  // What the SHA-256 of the AVI costs on its own: the same read-back and digest, with nothing
  // written.
  std::vector<double> hashTimes, hashUser;
  for (int r = 0; r < runs; ++r) {
    const Measure m = RunChild({CLIPREMUXER_EXE, "--verify", out});
    if (m.status != 0) {
      std::fprintf(stderr, "clipremuxer_bench: %s --verify failed (%d)\n", label.c_str(), m.status);
      return false;
    }
    hashTimes.push_back(m.seconds);
    hashUser.push_back(m.userSeconds);
  }
  std::filesystem::remove(copy);
  std::filesystem::remove(out);
  const double dd = Median(times[0]), full = Median(times[1]), verified = Median(times[2]);
  const double bare = Median(times[3]);
  *userOfFull = Median(user);
  *userOfVerified = Median(userVerified);
  std::printf("  %s, medians of %d alternated runs:\n", label.c_str(), runs);
  std::printf("    dd bs=1M                         %7.3f s\n", dd);
  std::printf("    ClipRemuxer, verified and hashed %7.3f s  ratio to dd %.2f (goal <= 1.50)\n",
              full, full / dd);
  std::printf("    ClipRemuxer, verified            %7.3f s  ratio to dd %.2f\n", verified,
              verified / dd);
  std::printf("    ClipRemuxer, neither             %7.3f s  ratio to dd %.2f\n", bare, bare / dd);
  std::printf("    cost of verification %+.3f s (%+.1f%%, goal <= 5%%); of the SHA-256 %+.3f s\n",
              verified - bare, 100 * (verified - bare) / bare, full - verified);
  std::printf("    the AVI's read-back and SHA-256 alone (--verify) %.3f s, user CPU %.3f s\n",
              Median(hashTimes), Median(hashUser));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "bench-clipremuxer";
  std::vector<int> sizesMb = {200, 1100};
  int runs = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--dir") {
      dir = argv[i + 1];
    } else if (key == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (key == "--sizes") {
      sizesMb.clear();
      std::stringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');) sizesMb.push_back(std::stoi(item));
    }
  }
  std::filesystem::create_directories(dir);

  // 20 seconds of 720p at about 16 Mbit/s: some 40 MB of pictures to repeat.
  const std::string base = dir + "/base.h264";
  if (!std::filesystem::exists(base)) {
    std::printf("encoding the base stream...\n");
    std::fflush(stdout);
    const Measure m = RunChild(BaseStreamEncoderArgs(base));
    if (m.status != 0) {
      std::fprintf(stderr, "clipremuxer_bench: ffmpeg could not encode the base stream\n");
      return 1;
    }
  }
  // Build every file first and let go of the pictures before anything is measured: a forked child
  // starts with its parent's resident pages, and they would count in its peak. The frame count of
  // each size follows from the base stream: whole repetitions of its pictures.
  std::vector<long> expectedFrames;
  {
    const std::vector<std::uint8_t> stream = ReadAll(base);
    const std::vector<AccessUnit> units = SplitAccessUnits(stream, VideoCodec::kH264);
    if (units.empty() || !units.front().key) {
      std::fprintf(stderr,
                   "clipremuxer_bench: the base stream does not start with a key picture\n");
      return 1;
    }
    std::uint64_t baseBytes = 0;
    for (const AccessUnit& unit : units) baseBytes += unit.bytes.size();
    for (int mb : sizesMb) {
      const std::string stem = dir + "/h264_" + std::to_string(mb) + "mb";
      const std::string recording = stem + ".tqv", raw = stem + ".h264";
      const std::uint64_t target = static_cast<std::uint64_t>(mb) << 20;
      expectedFrames.push_back(
          static_cast<long>(((target + baseBytes - 1) / baseBytes) * units.size()));
      if (std::filesystem::exists(recording) && std::filesystem::exists(raw)) continue;
      CTqvWriter writer;
      std::ofstream rawOut(raw, std::ios::binary);
      if (!writer.Open(recording, 3)) return 1;
      std::uint64_t written = 0, frames = 0;
      while (written < target) {
        for (const AccessUnit& unit : units) {
          writer.WriteFrame(unit.key ? 1 : 2, frames * 40, unit.bytes.data(), unit.bytes.size());
          rawOut.write(reinterpret_cast<const char*>(unit.bytes.data()),
                       static_cast<std::streamsize>(unit.bytes.size()));
          written += unit.bytes.size();
          ++frames;
        }
      }
      if (!writer.Close() || !rawOut) return 1;
    }
  }

  bool allChecked = true;
  for (std::size_t size = 0; size < sizesMb.size(); ++size) {
    const std::string stem = dir + "/h264_" + std::to_string(sizesMb[size]) + "mb";
    const std::string recording = stem + ".tqv", raw = stem + ".h264";
    const std::string outOurs = stem + "_remux.avi", outFfmpeg = stem + "_ffmpeg.avi";
    Warm(recording);
    Warm(raw);

    Measure best[2];
    std::vector<double> ffmpegUser;
    for (int r = 0; r < runs; ++r) {
      // Even runs start with ClipRemuxer, odd ones with ffmpeg.
      Measure m[2];
      for (int turn = 0; turn < 2; ++turn) {
        const int which = (r + turn) % 2;
        Settle(which == 0 ? outOurs : outFfmpeg);
        m[which] = which == 0 ? RunChild({CLIPREMUXER_EXE, recording, outOurs})
                              : RunChild({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "h264",
                                          "-i", raw, "-c", "copy", outFfmpeg});
      }
      if (m[0].status != 0 || m[1].status != 0) {
        std::fprintf(stderr, "clipremuxer_bench: a run failed (ClipRemuxer %d, ffmpeg %d)\n",
                     m[0].status, m[1].status);
        return 1;
      }
      for (int which = 0; which < 2; ++which) {
        if (r == 0 || m[which].seconds < best[which].seconds) best[which] = m[which];
      }
      ffmpegUser.push_back(m[1].userSeconds);
    }
    const auto avi = std::filesystem::file_size(outOurs);
    std::printf("%s: recording %.1f MiB, %ld frames, %d runs each, taking turns at going first\n",
                stem.c_str(),
                static_cast<double>(std::filesystem::file_size(recording)) / (1 << 20),
                expectedFrames[size], runs);
    std::printf("  ClipRemuxer  %7.2f s  peak %6.1f MiB\n", best[0].seconds,
                static_cast<double>(best[0].maxRssKiB) / 1024);
    std::printf("  ffmpeg copy  %7.2f s  peak %6.1f MiB\n", best[1].seconds,
                static_cast<double>(best[1].maxRssKiB) / 1024);
    std::printf("  ratio        %7.2f (goal <= 0.70)\n", best[0].seconds / best[1].seconds);
    const long ours = CountPackets(outOurs), theirs = CountPackets(outFfmpeg);
    const bool framesOk = ours == expectedFrames[size] && theirs == expectedFrames[size];
    std::printf("  output %.1f MiB; ffprobe counts %ld packets (ffmpeg's AVI %ld) of %ld: %s\n",
                static_cast<double>(avi) / (1 << 20), ours, theirs, expectedFrames[size],
                framesOk ? "all" : "WRONG");
    allChecked = allChecked && framesOk;
    if (avi > (1ull << 30)) {
      const bool avix = HasAvix(outOurs);
      std::printf("  OpenDML (RIFF AVIX): %s\n", avix ? "yes" : "NO");
      allChecked = allChecked && avix;
    }
    std::fflush(stdout);

    if (sizesMb[size] >= 1024) {
      double userDisk = 0, userShm = 0, verifiedDisk = 0, verifiedShm = 0;
      bool ran = DdSeries("disk (" + dir + ")", recording, dir, runs, &userDisk, &verifiedDisk);
      if (ran && std::filesystem::is_directory("/dev/shm")) {
        const testsupport::TempFolder shmFolder("clipremuxer_bench", "/dev/shm");
        const std::string shm = shmFolder.Utf8();
        const std::string shmRecording = shm + "/recording.tqv";
        std::filesystem::copy_file(recording, shmRecording);
        ran = DdSeries("tmpfs (/dev/shm)", shmRecording, shm, runs, &userShm, &verifiedShm);
      }
      if (!ran) return 1;
      const double ffUser = Median(ffmpegUser);
      std::printf(
          "  user CPU: ClipRemuxer verified and hashed %.3f s (disk), %.3f s (tmpfs); "
          "ffmpeg -c copy %.3f s; ratio %.3f (goal < 0.10)\n"
          "  user CPU: ClipRemuxer verified only %.3f s (disk), %.3f s (tmpfs); ratio %.3f\n",
          userDisk, userShm, ffUser, std::max(userDisk, userShm) / ffUser, verifiedDisk,
          verifiedShm, std::max(verifiedDisk, verifiedShm) / ffUser);
      std::fflush(stdout);
    }
  }
  if (!allChecked) {
    std::fprintf(stderr, "clipremuxer_bench: an output failed its check\n");
    return 1;
  }
  return 0;
}
