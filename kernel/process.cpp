// What a child process does alike on every platform: the end requests' reaping rule, the escalation
// from the polite request to the forced end, and the exit code and processor time queries around
// the platform's own calls.
#include "kernel/process.h"

#include <cerrno>

namespace kernel {

std::unique_ptr<Process> Process::Spawn(const std::vector<std::string>& argv,
                                        const StdHandles& handles, int* error) {
  int unused = 0;
  int* const reported = error != nullptr ? error : &unused;
  *reported = 0;
  if (argv.empty()) {
    *reported = EINVAL;
    return nullptr;
  }
  return Launch(argv, handles, reported);
}

int Process::GetExitCode() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked(false);
  return m_exitCode;
}

bool Process::RequestEnd() {
  return SendEnd(false);
}

bool Process::Terminate() {
  return SendEnd(true);
}

bool Process::SendEnd(bool force) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked(false);
  // A reaped child's id may belong to someone else by now: nothing may be sent to it.
  if (m_reaped) return false;
  SendEndLocked(force);
  return true;
}

int Process::End(std::chrono::milliseconds grace) {
  RequestEnd();
  if (WaitForExitFor(grace) == kStillActive) Terminate();
  return WaitForExit();
}

std::chrono::nanoseconds Process::CpuTime() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked(false);
  if (m_reaped) return std::chrono::nanoseconds(-1);
  return CpuTimeLocked();
}

}  // namespace kernel
