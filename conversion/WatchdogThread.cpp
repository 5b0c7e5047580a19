// WatchdogThread: wakes once a period; notices a converter that has ended while the worker still
// waits for it, and one that has stopped responding (ended, with the log line
// "转码任务[<name>]无响应,已停止."); moves a marker in the current file's status, and once a minute
// logs how long the batch has been converting.
#include <algorithm>

#include "conversion/ConversionContext.h"
#include "conversion/WatchdogText.h"

unsigned WatchdogThread(CConversionContext* context) {
  CConversionContext& c = *context;
  const ConversionTiming& timing = c.m_timing;
  kernel::Event& done = *c.m_hDoneEvent;
  const std::int64_t start = timing.now();

  for (;;) {
    c.WatchdogPause();

    // Exit check, once more than the limit of batch time has passed.
    if (g_bConverting.load() != 0) {
      std::lock_guard<std::mutex> lock(g_csConvertProcess);
      if (g_bConverting.load() != 0 && g_hConvertProcess != nullptr) {
        const std::int64_t e = timing.now() - start;
        if (e > timing.exitCheckAfterSeconds) {
          if (g_hConvertProcess->GetExitCode() != kernel::kStillActive) {
            c.ReleaseWorkerForEndedConverter();
            c.PostStatus(c.GetCurrentName(), L"√");
          }
        }
        // Stall check: a converter that still runs but has done nothing for the stall limit. The
        // line goes out before the converter is ended, so it precedes the worker's lines.
        if (g_bConverting.load() != 0 && c.ConverterHasStalled(timing.now())) {
          c.PostLog(L"转码任务[" + c.m_strRowName + L"]无响应,已停止.");
          c.EndStalledConverter();
        }
      }
    }

    // Stop check: release the worker a last time and end.
    if (c.m_bStopMonitors.load() != 0) {
      g_bConverting = 0;
      done.Signal();
      break;
    }

    const std::int64_t e = timing.now() - start;
    const std::wstring name = c.GetCurrentName();
    c.PostStatus(name, WatchdogMarker(e));
    if (e % 60 == 0) c.PostLog(WatchdogMinuteLine(name, e));
  }
  return 1;
}
