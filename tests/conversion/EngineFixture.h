// The fixture of the engine tests: a temporary folder with a tool folder of stand-in converters
// (tests/support/StandInConverter.h, whose scripts and calls are in the temporary folder itself),
// a folder of recordings, a fake host and a context with a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "conversion/ConversionContext.h"
#include "tests/support/TempFolder.h"

// Whole seconds that the tests set by hand, or that advance by one per watchdog period when
// autoAdvance is set (one simulated second per millisecond). It also counts the passes of the two
// monitor threads (each pass sleeps once) and can hold the output reader at its next sleep, for
// tests that need a reader slower than the converter.
struct FakeClock {
  std::atomic<std::int64_t> now{1'500'000'000};
  std::atomic<bool> autoAdvance{false};
  std::atomic<std::uint64_t> readerPasses{0};
  std::atomic<std::uint64_t> watchdogPasses{0};

  void HoldReader(bool hold) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      readerHeld = hold;
    }
    cv.notify_all();
  }
  void WaitWhileReaderHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return !readerHeld; });
  }

 private:
  std::mutex mutex;  // guards readerHeld
  std::condition_variable cv;
  bool readerHeld = false;
};

// Whether a log text (without its timestamp) is one of the watchdog's minute lines.
inline bool IsMinuteLine(const std::wstring& text) {
  return text.find(L"]已转码 ") != std::wstring::npos;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Folders, narrow and wide; each ends without a separator.
  std::string Dir() const { return m_dir; }
  std::string ToolDir() const { return m_dir + "/tools"; }
  std::string RecDir() const { return m_dir + "/rec"; }
  std::wstring RecFolderW() const;  // the rows' folder, ending in '/'

  // Makes ClipRemuxer and/or ffmpeg in the tool folder.
  void InstallStandIn(const std::string& name);
  // Writes a recording of version 2 in the recordings folder: H.265 frames (type 33) or H.264
  // frames (type 1).
  void WriteRecording(const std::string& fileName, bool h265);
  // The script for the stand-in whose input file is named inputFileName.
  void WriteScript(const std::string& inputFileName, const std::string& script);
  // Every call the stand-ins received, each as its argument vector.
  std::vector<std::vector<std::string>> Calls() const;

  // Runs one batch to its end and joins it (the context is opened by SetUp).
  void RunBatch();
  // Starts a batch over the fake host's rows.
  bool StartBatch() { return m_context->StartBatch(m_host.BatchRows()); }
  // Makes a fresh, opened context whose timing change has adjusted (for example a stall limit).
  // The stall check is off unless a test turns it on: the older tests move the clock by minutes
  // while a stand-in waits, which would count as a hang.
  void ReopenWith(const std::function<void(ConversionTiming&)>& change);
  // Waits until both monitor threads have made at least two more passes than now, so that each has
  // made a whole pass that began after this call.
  void WaitForMonitorPasses();
  // Whether the process id names no live process (gone, or a zombie).
  static bool IsGone(int pid);
  // The process id a stand-in wrote with "pidfile", waiting (with a deadline) until it is there.
  int ReadPidFile(const std::string& path);
  // Waits (at most a few seconds) until pred holds.
  static bool WaitUntil(const std::function<bool()>& pred);

  // The log lines without their timestamps; the timestamps are checked on the way. The watchdog's
  // minute lines are left out unless asked for: with the clock standing still, every pass of the
  // watchdog sees 0 seconds, a multiple of 60.
  std::vector<std::wstring> LogTexts(bool withMinuteLines = false);

  std::unique_ptr<testsupport::TempFolder> m_temp;
  std::string m_dir;  // m_temp's path
  FakeHost m_host;
  std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>();
  ConversionTiming m_timing;
  std::unique_ptr<CConversionContext> m_context;
};
