// The main dialog with 10,000 rows while 10,000 status messages a second arrive (the rate of a
// fast converter's progress lines and the watchdog's markers together). Most statuses are
// progress values, which the status cell draws as bars; half of them go to the rows in view, so
// that bars are drawn all the time, the rest are spread over every row. A probe thread asks the
// GUI thread for an answer every 10 ms and measures how long the answer takes. Prints the latency
// figures, the statuses the GUI thread handled while the run lasted (counted as the dialog
// receives them) beside those posted, and how often the file list was repainted.
//
//   bench_ui [seconds] [rows]   (default 5 s and 10,000 rows; runs offscreen unless
//                                QT_QPA_PLATFORM says otherwise)
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "ui/RecMorphDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the posted messages and calls the dialog's window receives (Qt's own events are below
// QEvent::User). GUI thread only.
class ReceivedCounter : public QObject {
 public:
  long received = 0;
  long paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() >= QEvent::User) ++received;
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int kRows = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;
  constexpr int kStatusesPerSecond = 10000;
  constexpr int kRowsInView = 12;

  QApplication app(argc, argv);
  CRecMorphDlg dlg(ConversionTiming::Real(), [](kernel::MemoryStatus& s) {
    s = {8ull << 30, 4ull << 30, 50};
    return true;
  });
  if (!dlg.Create()) return 1;
  for (int i = 0; i < kRows; ++i) {
    dlg.AddRecordingPath(L"/rec/camera_" + std::to_wstring(i) + L".tqv");
  }

  // The statuses handled are the posted messages the dialog received (the probe's calls are Qt's
  // own meta calls, below QEvent::User); the paints are the file list's.
  ReceivedCounter counter;
  ReceivedCounter listPaints;
  dlg.GetSafeHwnd()->installEventFilter(&counter);
  dlg.FileList()
      .GetSafeHwnd()
      ->findChild<QWidget*>("qt_scrollarea_viewport")
      ->installEventFilter(&listPaints);

  std::atomic<bool> stop{false};
  std::atomic<long> posted{0};
  std::atomic<bool> producerDone{false};
  std::atomic<bool> probeDone{false};
  std::thread producer([&] {
    // Batches of 100 every 10 ms; names spread over every row, the last ones included.
    std::mt19937 random(7);
    auto next = Clock::now();
    int tick = 0;
    while (!stop) {
      for (int i = 0; i < kStatusesPerSecond / 100; ++i) {
        const int row = static_cast<int>(random() % (i % 2 ? kRowsInView : kRows));
        // Mostly progress values (bars), every tenth batch the watchdog's marker.
        const std::wstring status =
            (tick % 10) ? std::to_wstring((tick + row) % 100) : std::wstring(L"---->");
        dlg.PostItemStatus(SysAllocString(L"CAMERA_" + std::to_wstring(row)),
                           SysAllocString(status));
        ++posted;
      }
      ++tick;
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
    producerDone = true;
  });

  std::vector<double> latenciesMs;  // probe thread only until joined
  std::thread probe([&] {
    while (!stop) {
      const auto start = Clock::now();
      int count = 0;
      // A round trip through the GUI thread's queue, behind the statuses posted before it.
      QMetaObject::invokeMethod(
          dlg.GetSafeHwnd(), [&] { count = dlg.FileList().GetItemCount(); },
          Qt::BlockingQueuedConnection);
      if (count == kRows) {
        latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    probeDone = true;
  });

  const auto begin = Clock::now();
  long handled = 0;
  long postedByThen = 0;
  double elapsed = 0;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
    elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    handled = counter.received;
    postedByThen = posted.load();
    stop = true;
    // Keep serving the probe's last call until both threads have ended.
    while (!probeDone || !producerDone) QCoreApplication::processEvents();
    producer.join();
    probe.join();
    app.quit();
  });
  app.exec();
  QCoreApplication::sendPostedEvents();

  std::printf("rows: %d\n", kRows);
  std::printf("statuses handled by the GUI thread: %ld in %.2f s (%.0f per second)\n", handled,
              elapsed, static_cast<double>(handled) / elapsed);
  std::printf("statuses posted by then: %ld, still queued: %ld\n", postedByThen,
              postedByThen - handled);
  std::printf("file list repaints (bars drawn): %ld\n", listPaints.paints);
  std::printf(
      "GUI-thread answer latency over %zu probes: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
      latenciesMs.size(), Percentile(latenciesMs, 0.5), Percentile(latenciesMs, 0.99),
      latenciesMs.empty() ? 0.0 : *std::max_element(latenciesMs.begin(), latenciesMs.end()));
  dlg.DestroyWindow();
  return 0;
}
