// Local time from GetLocalTime, which already has the milliseconds.
#include <windows.h>

#include <ctime>

#include "kernel/local_time.h"

namespace kernel {

LocalTime GetLocalTime() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.milliseconds = st.wMilliseconds;
  return t;
}

std::int64_t WallClockSeconds() {
  // time_t has 64 bits with mingw-w64 on x86-64.
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace kernel
