/*
 * Supplies the production timing: the kernel's wall clock, real thread sleeps, and a watchdog that
 * wakes on stop.
 */
#include "conversion/ConversionTiming.h"

#include <thread>

#include "kernel/local_time.h"

ConversionTiming ConversionTiming::Real() {
  ConversionTiming t;
  t.now = [] { return kernel::WallClockSeconds(); };
  t.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  t.watchdogWakesOnStop = true;
  return t;
}
