// OutputReaderThread: reads the companion converter's output from the pipe, cuts it into lines,
// turns progress and error reports into statuses and log lines, and ends a conversion on a final
// report, on an error report, or when the converter has ended and more than the silence limit has
// passed since the last line.
//
// Each pass reads everything the pipe holds, so a converter that writes fast is never held up.
// CLineAssembler cuts the bytes into lines; ParseConverterLine says what each line reports.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConversionContext.h"
#include "conversion/ConverterLine.h"
#include "conversion/LineAssembler.h"
#include "kernel/text_conv.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Marks the reader as ended for a worker that waits for it to catch up, also on an early return.
struct ReaderEndMarker {
  std::mutex& mutex;
  std::condition_variable& cv;
  std::atomic<bool>& ended;
  ~ReaderEndMarker() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended = true;
    }
    cv.notify_all();
  }
};

}  // namespace

unsigned OutputReaderThread(CConversionContext* context) {
  CConversionContext& c = *context;
  const ConversionTiming& timing = c.m_timing;
  ReaderEndMarker endMarker{c.m_csSync, c.m_cvSync, c.m_bReaderEnded};
  kernel::Event& done = *c.m_hDoneEvent;
  const kernel::Pipe& pipe = *c.m_pipe;

  // Handles one complete line, its line feed included.
  auto handleLine = [&c, &done](std::string_view raw) {
    ConverterLine line = ParseConverterLine(raw);
    if (line.kind == ConverterLine::Kind::kFact) {
      std::lock_guard<std::mutex> lock(c.m_csFacts);
      TakeAviFact(line.fact, c.m_aviFacts);
    } else if (line.kind == ConverterLine::Kind::kError) {
      c.PostLog(L"错误信息:" + line.message);
      {
        std::lock_guard<std::mutex> lock(c.m_csFacts);
        c.m_strLastError = line.message;
      }
      c.m_bErrorReported = true;
      g_bConverting = 0;
      done.Signal();
    } else if (line.kind == ConverterLine::Kind::kProgress) {
      if (line.value == L"100") {
        line.value = L"√";
        g_bConverting = 0;
        done.Signal();
      }
      c.PostStatus(line.name, line.value);
    }
  };

  CLineAssembler lines;  // survives from pass to pass: a line may arrive in any number of pieces
  std::vector<char> chunk(kChunk);
  // The last catch-up request after which the unfinished line was dropped.
  std::uint64_t droppedFor = 0;

  std::int64_t lastLine = timing.now();
  timing.sleep(timing.readerPace);
  // The catch-up request seen before a look at the pipe: if that look finds it empty, every byte
  // written before the request has been handled.
  std::uint64_t seenRequest = c.m_nSyncRequest.load();
  std::size_t available = 0;
  if (!pipe.Peek(available)) return 1;

  for (;;) {
    // Silence check: a converter that has ended without a final report.
    if (g_bConverting.load() != 0) {
      std::lock_guard<std::mutex> lock(g_csConvertProcess);
      if (g_bConverting.load() != 0 && g_hConvertProcess != nullptr) {
        const std::int64_t d = timing.now() - lastLine;
        if (d > timing.silenceLimitSeconds) {
          if (g_hConvertProcess->GetExitCode() != kernel::kStillActive) {
            c.ReleaseWorkerForEndedConverter();
          }
        }
      }
    }

    if (available == 0) {
      // A catch-up request means the converter has ended; with the pipe empty, bytes after its
      // last line feed can never become a line of its own. They are dropped, so that they do not
      // become the start of the next converter's first line.
      if (seenRequest > droppedFor) {
        lines.DropPartial();
        droppedFor = seenRequest;
      }
      c.AcknowledgeReaderSync(seenRequest);
      if (c.m_bStopMonitors.load() != 0) break;
    } else {
      // Read what the look found, all of it; the bytes are there, so no read waits.
      while (available > 0) {
        std::size_t got = 0;
        if (!pipe.Read(chunk.data(), std::min(available, chunk.size()), got)) return 1;
        available -= std::min(available, got);
        c.m_nPipeBytes += got;
        if (lines.Feed(chunk.data(), got, handleLine) > 0) lastLine = timing.now();
      }
    }

    timing.sleep(timing.readerPace);
    seenRequest = c.m_nSyncRequest.load();
    if (!pipe.Peek(available)) break;
  }
  return 1;
}
