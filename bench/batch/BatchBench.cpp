// batch_bench [--dir DIR] [--mib N] [--count N] [--runs N] [--skip-memory]
//
// The default route as an operator runs it, against a plain copy and against what a user would do
// instead, on the disk folder DIR (default bench-batch):
//
//   batch  `recmorph --batch --report DIR/report.json` on COUNT (default 4) H.264 recordings of
//          about N MiB (default 110) each: probe, side file, ClipRemuxer, read-back, SHA-256s;
//   cat    `cat` of each recording into a new file;
//   peer   `ffmpeg -f h264 -i STREAM -c copy OUT.avi` of each recording's raw stream, then
//          `sha256sum` of every recording and every output.
//
// The three take turns at going first; before each timing every output of the last run is
// removed, dirty pages are written back and, where the benchmark runs as root, the page cache is
// dropped (echo 3 > /proc/sys/vm/drop_caches; a failure is ignored and said). `sync` runs inside
// every timing, so a command pays for its own writes. Medians of RUNS (default 5) runs are printed
// with the ratios the goals name, and, for the batch, the time from the end of its last row (the
// line "转码任务[NAME]结束." on its standard output) and from "转码服务结束..." to the exit of the
// process.
//
// Then ClipRemuxer on one recording (verified, with the SHA-256 of the recording and of the AVI)
// against `cat` of it, the same way. Then the peak resident memory (max RSS, from wait4) of
// ClipRemuxer and of the codec probe (run in a child of its own) on two hostile recordings: one
// with a 2 GiB record (a sparse file) and one whose stamps run 2 ms apart with a 10 s jump after
// every second frame (14,000 frames), with the size of ClipRemuxer's output for the latter.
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
#include <string>
#include <vector>

#include "bench/BaseStream.h"
#include "kernel/text_conv.h"
#include "recording/ProbeTarget.h"
#include "recording/RecordingFacts.h"
#include "tools/samplemaker/AccessUnits.h"
#include "tools/samplemaker/TqvWriter.h"

namespace fs = std::filesystem;

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Measure {
  int status = -1;
  double seconds = 0;
  long maxRssKiB = 0;
  // Times (from the start) at which lines of standard output arrived, for the batch's tail.
  double lastRowEnd = -1;
  double serviceEnd = -1;
};

// Runs args; standard output goes to outFile (when given) or is read line by line (watch), else
// to /dev/null; standard error to /dev/null.
Measure RunChild(const std::vector<std::string>& args, const std::string& outFile = "",
                 bool watch = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFd[2] = {-1, -1};
  if (watch && ::pipe(pipeFd) != 0) return {};
  const double start = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    int out = null;
    if (!outFile.empty()) out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (watch) out = pipeFd[1];
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  Measure m;
  if (watch) {
    ::close(pipeFd[1]);
    std::string pending;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0) {
      const double at = Now() - start;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        // Log lines start with their time of day; the text follows it.
        const std::string rowEnd = "]结束.";
        if (line.find("转码任务[") != std::string::npos && line.size() >= rowEnd.size() &&
            line.compare(line.size() - rowEnd.size(), rowEnd.size(), rowEnd) == 0) {
          m.lastRowEnd = at;
        }
        if (line.find("转码服务结束...") != std::string::npos) m.serviceEnd = at;
      }
    }
    ::close(pipeFd[0]);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) == pid) {
    m.seconds = Now() - start;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.maxRssKiB = usage.ru_maxrss;
  }
  return m;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool g_bDropWarned = false;

// Writes dirty pages back and drops the page cache where allowed.
void ColdStart() {
  ::sync();
  std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
  const bool dropped = drop != nullptr && std::fputs("3\n", drop) >= 0 && std::fclose(drop) == 0;
  if (!dropped && drop != nullptr) drop = nullptr;
  if (!dropped && !g_bDropWarned) {
    std::printf("(page cache not dropped: not allowed here; runs start warm)\n");
    g_bDropWarned = true;
  }
}

void RemoveAll(const std::vector<std::string>& paths) {
  std::error_code ignored;
  for (const std::string& path : paths) fs::remove(path, ignored);
}

// The load average, as /proc/loadavg gives it.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The probe on path in a child of its own, with the fingerprint as the batch takes it.
Measure ProbeInChild(const std::string& path) {
  const double start = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    RecordingFacts facts;
    CProbeTarget target;
    CProbeTarget::IsTqvH265(&target, kernel::NarrowToWide(path), nullptr, &facts);
    ::_exit(facts.sha256.empty() ? 1 : 0);
  }
  Measure m;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) == pid) {
    m.seconds = Now() - start;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.maxRssKiB = usage.ru_maxrss;
  }
  return m;
}

void MemoryFigures(const std::string& dir, const std::vector<std::uint8_t>& key) {
  std::printf("peak memory (max RSS) on hostile recordings:\n");
  // One 2 GiB record behind a key picture: the record is whole (its bytes are a hole in the file).
  const std::string huge = dir + "/huge_record.tqv";
  {
    CTqvWriter writer;
    if (!writer.Open(huge, 2) || !writer.WriteFrame(1, 0, key.data(), key.size()) ||
        !writer.WriteFrameHead(1, 40, 0x7FFFFFFF) || !writer.Close()) {
      std::fprintf(stderr, "batch_bench: cannot write %s\n", huge.c_str());
      return;
    }
    fs::resize_file(huge, fs::file_size(huge) + 0x7FFFFFFFull);
  }
  // 14,000 frames, 2 ms apart with a 10 s jump after every second frame.
  const std::string jumping = dir + "/jumping.tqv";
  {
    CTqvWriter writer;
    const std::uint8_t slice[] = {0, 0, 1, 0x41, 0x9A};
    bool ok = writer.Open(jumping, 2) && writer.WriteFrame(1, 0, key.data(), key.size());
    for (std::uint64_t i = 1; ok && i < 14000; ++i) {
      ok = writer.WriteFrame(2, i / 2 * 10002 + i % 2 * 2, slice, sizeof slice);
    }
    if (!writer.Close() || !ok) {
      std::fprintf(stderr, "batch_bench: cannot write %s\n", jumping.c_str());
      return;
    }
  }
  for (const std::string& recording : {huge, jumping}) {
    const std::string out = dir + "/hostile.avi";
    RemoveAll({out});
    const Measure remux = RunChild({CLIPREMUXER_EXE, recording, out});
    const std::uintmax_t outSize = fs::exists(out) ? fs::file_size(out) : 0;
    const Measure probe = ProbeInChild(recording);
    std::printf(
        "  %-18s %8.1f MiB  ClipRemuxer %7.1f MiB (exit %d, %.2f s, AVI %.2f MiB = %.2f x)\n",
        fs::path(recording).filename().c_str(),
        static_cast<double>(fs::file_size(recording)) / (1 << 20),
        static_cast<double>(remux.maxRssKiB) / 1024, remux.status, remux.seconds,
        static_cast<double>(outSize) / (1 << 20),
        static_cast<double>(outSize) / static_cast<double>(fs::file_size(recording)));
    std::printf("  %-18s %8s      probe       %7.1f MiB (exit %d, %.2f s)\n", "", "",
                static_cast<double>(probe.maxRssKiB) / 1024, probe.status, probe.seconds);
    RemoveAll({out, recording + ".h265"});
  }
  RemoveAll({huge, jumping});
  std::printf("  goal: <= 300 MiB for every program; the jumping-stamps AVI <= 10 x its size\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "bench-batch";
  int mib = 110, count = 4, runs = 5;
  bool memory = true;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (key == "--skip-memory") {
      memory = false;
    } else if (key == "--dir" && value != nullptr) {
      dir = value, ++i;
    } else if (key == "--mib" && value != nullptr) {
      mib = std::max(1, std::atoi(value)), ++i;
    } else if (key == "--count" && value != nullptr) {
      count = std::max(1, std::atoi(value)), ++i;
    } else if (key == "--runs" && value != nullptr) {
      runs = std::max(1, std::atoi(value)), ++i;
    } else {
      std::fprintf(stderr,
                   "usage: batch_bench [--dir DIR] [--mib N] [--count N] [--runs N] "
                   "[--skip-memory]\n");
      return 2;
    }
  }
  fs::create_directories(dir);
  dir = fs::absolute(dir).string();

  // 20 seconds of 720p at about 16 Mbit/s, repeated up to the size wanted.
  const std::string base = dir + "/base.h264";
  if (!fs::exists(base)) {
    std::printf("encoding the base stream...\n");
    std::fflush(stdout);
    const Measure m = RunChild(BaseStreamEncoderArgs(base));
    if (m.status != 0) {
      std::fprintf(stderr, "batch_bench: ffmpeg could not encode the base stream\n");
      return 1;
    }
  }
  std::vector<std::string> recordings, raws, avis, sides, copies, peerAvis;
  std::vector<std::uint8_t> key;
  {
    const std::vector<std::uint8_t> stream = ReadAll(base);
    const std::vector<AccessUnit> units = SplitAccessUnits(stream, VideoCodec::kH264);
    if (units.empty() || !units.front().key) {
      std::fprintf(stderr, "batch_bench: the base stream does not start with a key picture\n");
      return 1;
    }
    key = units.front().bytes;
    const std::uint64_t target = static_cast<std::uint64_t>(mib) << 20;
    for (int n = 1; n <= count; ++n) {
      const std::string stem = dir + "/cam" + std::to_string(n);
      recordings.push_back(stem + ".tqv");
      raws.push_back(stem + ".h264");
      avis.push_back(stem + ".avi");
      sides.push_back(stem + ".tqv.h265");
      copies.push_back(stem + ".copy");
      peerAvis.push_back(stem + "_peer.avi");
      if (fs::exists(recordings.back()) && fs::exists(raws.back())) continue;
      CTqvWriter writer;
      std::ofstream raw(raws.back(), std::ios::binary);
      if (!writer.Open(recordings.back(), 3)) return 1;
      std::uint64_t written = 0, frames = 0;
      // Records and their heads together fill the size on disk.
      while (written < target) {
        for (const AccessUnit& unit : units) {
          if (written >= target && unit.key) break;
          writer.WriteFrame(unit.key ? 1 : 2, frames * 40, unit.bytes.data(), unit.bytes.size());
          raw.write(reinterpret_cast<const char*>(unit.bytes.data()),
                    static_cast<std::streamsize>(unit.bytes.size()));
          written += unit.bytes.size() + 16;
          ++frames;
        }
      }
      if (!writer.Close() || !raw) return 1;
    }
  }
  double recordingMiB = 0;
  for (const std::string& r : recordings) recordingMiB += static_cast<double>(fs::file_size(r));
  recordingMiB /= 1 << 20;

  const std::string report = dir + "/report.json";
  std::vector<std::string> batchArgs = {RECMORPH_EXE, "--batch", "--report", report};
  batchArgs.insert(batchArgs.end(), recordings.begin(), recordings.end());
  std::vector<std::string> sums = {"sha256sum"};
  sums.insert(sums.end(), recordings.begin(), recordings.end());
  sums.insert(sums.end(), peerAvis.begin(), peerAvis.end());

  std::printf("batch of %d H.264 recordings, %.1f MiB in all, in %s; load average %s\n", count,
              recordingMiB, dir.c_str(), LoadAverage().c_str());
  std::fflush(stdout);
  std::vector<double> batch, cat, peer, tailRow, tailService;
  long batchRss = 0;
  for (int r = 0; r < runs; ++r) {
    for (int turn = 0; turn < 3; ++turn) {
      const int which = (r + turn) % 3;
      std::vector<std::string> leftovers = {report};
      for (auto* list : {&avis, &sides, &copies, &peerAvis}) {
        leftovers.insert(leftovers.end(), list->begin(), list->end());
      }
      RemoveAll(leftovers);
      ColdStart();
      const double start = Now();
      bool ok = true;
      Measure batchRun;
      if (which == 0) {
        batchRun = RunChild(batchArgs, "", true);
        ok = batchRun.status == 0;
      } else if (which == 1) {
        for (int n = 0; n < count && ok; ++n) {
          ok = RunChild({"cat", recordings[n]}, copies[n]).status == 0;
        }
      } else {
        for (int n = 0; n < count && ok; ++n) {
          ok = RunChild({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "h264", "-i", raws[n],
                         "-c", "copy", peerAvis[n]})
                   .status == 0;
        }
        ok = ok && RunChild(sums).status == 0;
      }
      ::sync();
      const double seconds = Now() - start;
      if (!ok) {
        std::fprintf(stderr, "batch_bench: run %d of %s failed\n", r,
                     which == 0   ? "the batch"
                     : which == 1 ? "cat"
                                  : "the peer");
        return 1;
      }
      (which == 0 ? batch : which == 1 ? cat : peer).push_back(seconds);
      if (which == 0) {
        batchRss = std::max(batchRss, batchRun.maxRssKiB);
        if (batchRun.lastRowEnd >= 0) tailRow.push_back(batchRun.seconds - batchRun.lastRowEnd);
        if (batchRun.serviceEnd >= 0) {
          tailService.push_back(batchRun.seconds - batchRun.serviceEnd);
        }
      }
      std::printf("  run %d %-5s %7.3f s\n", r + 1,
                  which == 0   ? "batch"
                  : which == 1 ? "cat"
                               : "peer",
                  seconds);
      std::fflush(stdout);
    }
  }
  RemoveAll(copies);
  RemoveAll(peerAvis);
  const double b = Median(batch), c = Median(cat), p = Median(peer);
  std::printf("medians of %d alternated runs (sync inside each timing), load average %s:\n", runs,
              LoadAverage().c_str());
  std::printf(
      "  recmorph --batch --report %7.3f s  %.2f x cat (goal <= 2.5), %.2f x peer (goal "
      "<= 0.25)\n",
      b, b / c, b / p);
  std::printf("  cat                       %7.3f s\n", c);
  std::printf("  ffmpeg -c copy, sha256sum %7.3f s\n", p);
  std::printf(
      "  last row's end to exit    %7.3f s (goal <= 0.050); 转码服务结束... to exit %.3f s\n",
      Median(tailRow), Median(tailService));
  std::printf("  batch peak memory (largest of recmorph and its converters) %.1f MiB\n",
              static_cast<double>(batchRss) / 1024);
  std::fflush(stdout);
  RemoveAll(avis);
  RemoveAll(sides);

  // One recording on its own: ClipRemuxer as the batch runs it, with the recording's SHA-256 as
  // well, against cat.
  const std::string single = dir + "/single.avi", copy = dir + "/single.copy";
  std::vector<double> remux, plainCat;
  for (int r = 0; r < runs; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool ours = (r + turn) % 2 == 0;
      RemoveAll({single, copy});
      ColdStart();
      const double start = Now();
      const Measure m = ours
                            ? RunChild({CLIPREMUXER_EXE, "--hash-recording", recordings[0], single})
                            : RunChild({"cat", recordings[0]}, copy);
      ::sync();
      if (m.status != 0) {
        std::fprintf(stderr, "batch_bench: the single %s run failed\n", ours ? "remux" : "cat");
        return 1;
      }
      (ours ? remux : plainCat).push_back(Now() - start);
    }
  }
  RemoveAll({single, copy});
  std::printf("one recording (%.1f MiB), medians of %d alternated runs, load average %s:\n",
              static_cast<double>(fs::file_size(recordings[0])) / (1 << 20), runs,
              LoadAverage().c_str());
  std::printf("  ClipRemuxer, verified, both SHA-256s %7.3f s  %.2f x cat (goal <= 2)\n",
              Median(remux), Median(remux) / Median(plainCat));
  std::printf("  cat                                  %7.3f s\n", Median(plainCat));
  std::fflush(stdout);

  if (memory) MemoryFigures(dir, key);
  return 0;
}
