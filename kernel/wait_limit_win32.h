// Windows sources only: a time limit as the milliseconds that the system's waits take.
#pragma once

#include <windows.h>

#include <chrono>

namespace kernel {

// 0 for a limit that has passed; INFINITE (0xFFFFFFFF) means no limit to the system, so a longer
// limit is cut just below it.
inline DWORD WaitLimit(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return 0;
  if (limit.count() >= static_cast<long long>(INFINITE)) return INFINITE - 1;
  return static_cast<DWORD>(limit.count());
}

}  // namespace kernel
