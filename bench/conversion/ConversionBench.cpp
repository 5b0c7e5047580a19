// Benchmarks of the conversion engine with the real clock and limits.
//
//   reader flood:     a stand-in ClipRemuxer writes 8 MiB of other lines, then "Progress:100".
//                     Figure: the batch's time minus the stand-in's own run time (writing the same
//                     output to /dev/null).
//   per-row overhead: 100 ClipRemuxer rows whose stand-in reports "Progress:100" and exits.
//                     Figure: (batch time - 100 runs of the stand-in on its own) / 100.
//
// Both are given twice: up to the last row's final status ("rows"), and up to the worker's last
// step ("batch"), which also waits for the watchdog to see its stop request at the end of its
// current one-second pass. Each figure is the median of three runs.
//
// Stops, each through a child process that runs `recmorph --batch` (RunBatchCommand) on one
// recording, timed from the SIGTERM sent to it to the child's end (median of three):
//   converter honours SIGTERM:  the stand-in waits for ever, with SIGTERM at its default;
//   converter ignores SIGTERM:  the same, with SIGTERM ignored (ended by force after the grace);
//   probe of a large recording: a recording of --probe-mib MiB (default 1024), stopped once the
//                               probe has started writing its side file; the side file must be
//                               gone afterwards.
//
// Run as "ClipRemuxer <recording> <output>" (through a link), the program is the tests' stand-in
// converter (tests/support/StandInConverter.h), following the script the benchmark writes for the
// step: other lines then the final report, or "hang"/"ignore" (writes <recording>.pid and waits for
// ever, ignoring SIGTERM for "ignore"). Run as "conversion_bench --batch-child TOOLDIR FILE", it is
// the batch command.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BatchCommand.h"
#include "conversion/ConversionContext.h"
#include "kernel/exe_path.h"
#include "kernel/ole_string.h"
#include "kernel/process.h"
#include "kernel/text_conv.h"
#include "tests/support/StandInConverter.h"
#include "tests/support/TempFolder.h"
#include "tools/samplemaker/TqvWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// A host that keeps the final statuses and drops every other message.
class BenchHost : public IConversionHost {
 public:
  explicit BenchHost(std::size_t rows) : m_status(rows, L"×") {}
  void PostBatchStart() override {}
  void PostBatchEnd() override {}
  void PostRowStart(int) override {}
  void PostRowFinal(int row, BSTR status) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status[static_cast<std::size_t>(row)].assign(status, SysStringLen(status));
    SysFreeString(status);
    m_lastFinish = Clock::now();
  }
  Clock::time_point LastFinish() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastFinish;
  }
  void PostLogLine(BSTR line) override { SysFreeString(line); }
  void PostItemStatus(BSTR name, BSTR status) override {
    SysFreeString(name);
    SysFreeString(status);
  }
  int Converted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& s : m_status) n += s == L"√";
    return n;
  }

 private:
  std::mutex m_mutex;  // guards everything below
  std::vector<std::wstring> m_status;
  Clock::time_point m_lastFinish{};
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs the stand-in on its own `runs` times, its output to /dev/null; answers the total time.
double StandInAlone(const std::string& tool, const std::string& recording, int runs) {
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) {
    auto p = kernel::Process::Spawn({tool, recording, "/dev/null"}, {});
    if (!p) return -1;
    p->WaitForExit();
  }
  return Seconds(Clock::now() - start);
}

struct BatchTimes {
  double rows = -1;   // start to the last row's final status
  double batch = -1;  // start to the worker's last step
  int converted = 0;
};

// Runs one batch over rows and answers its times.
BatchTimes RunBatch(const std::string& toolDir, const std::string& recDir, int rows) {
  BatchTimes times;
  std::vector<ConversionRow> batchRows;
  for (int i = 0; i < rows; ++i) {
    batchRows.push_back(
        {i, L"r" + std::to_wstring(i) + L".tqv", kernel::NarrowToWide(recDir + "/"), L"×"});
  }
  BenchHost host(batchRows.size());
  CConversionContext context(host);
  context.SetToolFolder(kernel::NarrowToWide(toolDir));
  if (!context.OpenContext()) return times;
  const auto start = Clock::now();
  if (!context.StartBatch(std::move(batchRows))) return times;
  while (context.IsBatchRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  times.batch = Seconds(Clock::now() - start);
  times.rows = Seconds(host.LastFinish() - start);
  context.CloseContext();
  times.converted = host.Converted();
  return times;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool WaitForFile(const std::string& path, std::uintmax_t minSize, double limitSeconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(limitSeconds);
  std::error_code ec;
  while (Clock::now() < deadline) {
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) >= minSize) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// One stop: runs the batch command in a child on recording, waits until readyFile holds at least
// minSize bytes, sends SIGTERM and answers the seconds until the child has ended (-1 on failure).
// exitCode receives the child's exit code.
double TimeStop(const std::string& self, const std::string& toolDir, const std::string& recording,
                const std::string& readyFile, std::uintmax_t minSize, int& exitCode) {
  std::error_code ec;
  std::filesystem::remove(readyFile, ec);
  auto child = kernel::Process::Spawn({self, "--batch-child", toolDir, recording}, {});
  if (!child) return -1;
  if (!WaitForFile(readyFile, minSize, 120)) {
    child->End(std::chrono::milliseconds(100));
    return -1;
  }
  const auto start = Clock::now();
  ::kill(child->Id(), SIGTERM);
  exitCode = child->WaitForExit();
  return Seconds(Clock::now() - start);
}

// Writes a recording of about mib MiB: H.264 frames (type 1) of 1 MiB each.
bool WriteLargeRecording(const std::string& path, int mib) {
  CTqvWriter writer;
  if (!writer.Open(path, 2)) return false;
  std::vector<std::uint8_t> payload(1u << 20);
  for (int i = 0; i < mib; ++i) {
    std::fill(payload.begin(), payload.end(), static_cast<std::uint8_t>(i));
    if (!writer.WriteFrame(1, static_cast<std::uint64_t>(i) * 40, payload.data(), payload.size())) {
      return false;
    }
  }
  return writer.Close();
}

}  // namespace

int main(int argc, char** argv) {
  testsupport::RunStandInIfAsked(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--batch-child") == 0) {
    // The batch command's output is not what is measured here.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    return RunBatchCommand({argv[3]}, kernel::NarrowToWide(argv[2]));
  }
  int probeMib = 1024;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--probe-mib") == 0) probeMib = std::atoi(argv[i + 1]);
  }

  const testsupport::TempFolder temp("rm_bench");
  const std::string dir = temp.Utf8();
  const std::string toolDir = dir + "/tools";
  const std::string recDir = dir + "/rec";
  std::filesystem::create_directories(toolDir);
  std::filesystem::create_directories(recDir);
  if (!testsupport::InstallStandIn(toolDir, "ClipRemuxer")) return 1;
  // The stand-in's script for every row.
  const auto script = [&](const std::string& text) {
    testsupport::WriteStandInScript(toolDir, "ClipRemuxer", text);
  };
  for (int i = 0; i < 100; ++i) {
    TqvFrame f;
    f.type = 1;
    f.payload.assign(1024, 7);
    WriteTqvFile(recDir + "/r" + std::to_string(i) + ".tqv", 2, {f, f, f});
  }
  // The stand-in's traces would drown the figures; the engine's go to standard output too.
  std::fflush(stdout);
  const int savedOut = ::dup(1);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

  auto quiet = [&] {
    std::fflush(stdout);
    ::dup2(devNull, 1);
  };
  auto loud = [&] {
    std::fflush(stdout);
    ::dup2(savedOut, 1);
  };

  // Medians over three runs of the stand-ins alone and of a batch of the same rows.
  std::vector<double> alone, rowsTime, batchTime;
  int converted = 0;
  const auto measure = [&](int rows) {
    alone.clear();
    rowsTime.clear();
    batchTime.clear();
    for (int run = 0; run < 3; ++run) {
      alone.push_back(StandInAlone(toolDir + "/ClipRemuxer", recDir + "/r0.tqv", rows));
      quiet();
      const BatchTimes t = RunBatch(toolDir, recDir, rows);
      loud();
      rowsTime.push_back(t.rows);
      batchTime.push_back(t.batch);
      converted = t.converted;
    }
  };

  // Reader flood.
  script("flood 8388608\nout @@[cv]+bench>##<Progress:100\\r\\n\n");
  measure(1);
  std::printf(
      "reader flood (8 MiB of other lines, then Progress:100):\n"
      "  stand-in alone %.3f s; rows %.3f s (+%.3f s); batch %.3f s (+%.3f s); "
      "converted %d of 1\n",
      Median(alone), Median(rowsTime), Median(rowsTime) - Median(alone), Median(batchTime),
      Median(batchTime) - Median(alone), converted);

  // Per-row overhead.
  script("out @@[cv]+bench>##<Progress:100\\r\\n\n");
  measure(100);
  std::printf(
      "per-row overhead (100 rows ending with Progress:100):\n"
      "  stand-ins alone %.3f s; rows %.3f s (%.2f ms per row beyond); batch %.3f s "
      "(%.2f ms per row beyond); converted %d of 100\n",
      Median(alone), Median(rowsTime), (Median(rowsTime) - Median(alone)) * 10.0, Median(batchTime),
      (Median(batchTime) - Median(alone)) * 10.0, converted);

  // Stops through the batch command.
  const std::string exe = kernel::ExecutablePathNarrow();
  for (const char* mode : {"hang", "ignore"}) {
    script(std::string("run ") + mode + "\n");
    std::vector<double> times;
    int code = 0;
    for (int run = 0; run < 3; ++run) {
      times.push_back(TimeStop(exe, toolDir, recDir + "/r1.tqv", recDir + "/r1.tqv.pid", 1, code));
    }
    std::printf("stop -> process end, converter %s SIGTERM: %.3f s (median of 3; exit %d)\n",
                std::strcmp(mode, "hang") == 0 ? "honours" : "ignores", Median(times), code);
  }
  script("run hang\n");
  const std::string large = recDir + "/large.tqv";
  if (probeMib > 0 && WriteLargeRecording(large, probeMib)) {
    std::vector<double> times;
    int code = 0;
    bool sideFileLeft = false;
    for (int run = 0; run < 3; ++run) {
      times.push_back(TimeStop(exe, toolDir, large, large + ".h265", 1, code));
      sideFileLeft = sideFileLeft || std::filesystem::exists(large + ".h265");
    }
    std::printf(
        "stop during the probe of a %d MiB recording -> process end: %.3f s (median of 3; exit "
        "%d; side file left: %s)\n",
        probeMib, Median(times), code, sideFileLeft ? "YES" : "no");
  }

  return 0;
}
