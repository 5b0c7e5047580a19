// Memory figures from GlobalMemoryStatusEx. The load is computed from total and available as on
// the other platform, so both report the same figure for the same numbers.
#include <windows.h>

#include "kernel/memory_status.h"

namespace kernel {

bool GetMemoryStatus(MemoryStatus& status) {
  MEMORYSTATUSEX ms{};
  ms.dwLength = sizeof ms;
  if (!::GlobalMemoryStatusEx(&ms) || ms.ullTotalPhys == 0) return false;
  status.totalPhys = ms.ullTotalPhys;
  status.availPhys = ms.ullAvailPhys <= ms.ullTotalPhys ? ms.ullAvailPhys : ms.ullTotalPhys;
  status.memoryLoad =
      static_cast<std::uint32_t>(100 * (status.totalPhys - status.availPhys) / status.totalPhys);
  return true;
}

}  // namespace kernel
