#include "conversion/RunningConverter.h"

#include <optional>
#include <string>

#include "kernel/text_conv.h"

std::atomic<int> g_bConverting{0};
kernel::Process* g_hConvertProcess = nullptr;
std::mutex g_csConvertProcess;

namespace {

// One slice of the waits: how soon a request to end the child is acted on.
constexpr auto kSlice = std::chrono::milliseconds(50);

std::optional<std::vector<std::string>> NarrowArgs(const std::vector<std::wstring>& argv) {
  std::vector<std::string> out;
  out.reserve(argv.size());
  for (const auto& a : argv) {
    auto narrow = kernel::WideToNarrow(a);
    if (!narrow) return std::nullopt;
    out.push_back(std::move(*narrow));
  }
  return out;
}

}  // namespace

void CRunningConverter::RequestStop() {
  std::lock_guard<std::mutex> lock(m_csStop);
  // Under the stop lock the worker either has not launched its next child yet (and will see the
  // flag and launch none) or holds it in m_child (and it is asked to end here).
  m_bStopRequested = true;
  if (m_child) {
    m_bEndRequested = true;
    m_child->RequestEnd();
  }
}

void CRunningConverter::EndStalled() {
  std::lock_guard<std::mutex> lock(m_csStop);
  m_bEndRequested = true;
  if (m_child) m_child->RequestEnd();
}

CRunningConverter::LaunchResult CRunningConverter::Launch(const std::vector<std::wstring>& argv,
                                                          const kernel::StdHandles& handles) {
  const auto narrow = NarrowArgs(argv);
  std::lock_guard<std::mutex> lock(m_csStop);
  m_bEndRequested = false;
  if (m_bStopRequested.load()) return LaunchResult::kStopped;
  if (!narrow) return LaunchResult::kFailed;
  m_child = kernel::Process::Spawn(*narrow, handles);
  return m_child ? LaunchResult::kStarted : LaunchResult::kFailed;
}

void CRunningConverter::Publish(const std::function<void()>& describe) {
  std::lock_guard<std::mutex> lock(g_csConvertProcess);
  if (describe) describe();
  g_hConvertProcess = m_child.get();
  g_bConverting = 1;
}

int CRunningConverter::WaitForConversion(kernel::Event& done) {
  const int exitCode = WaitForExit(nullptr);
  done.Wait();
  done.Reset();
  {
    // From here on no monitor thread touches the child: each tests the flag under this mutex.
    std::lock_guard<std::mutex> lock(g_csConvertProcess);
    g_bConverting = 0;
  }
  return exitCode;
}

int CRunningConverter::WaitForExit(const std::function<void()>& meanwhile) {
  while (m_child->WaitForExitFor(kSlice) == kernel::kStillActive) {
    if (meanwhile) meanwhile();
    if (m_bEndRequested.load()) {
      m_child->End(m_grace);
      break;
    }
  }
  if (meanwhile) meanwhile();
  return m_child->GetExitCode();
}

bool CRunningConverter::Release() {
  std::unique_ptr<kernel::Process> gone;
  bool endRequested = false;
  {
    std::lock_guard<std::mutex> lock(m_csStop);
    gone = std::move(m_child);
    endRequested = m_bEndRequested.load();
  }
  return endRequested;
}
