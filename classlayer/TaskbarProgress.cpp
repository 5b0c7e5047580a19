// CTaskbarProgress's state and when it is sent, the same on every backend; the backend sends it to
// the desktop (DesktopSink), flashes the window (FlashInactiveWindow) and watches its activation.
#include "classlayer/TaskbarProgress.h"

#include <algorithm>
#include <cmath>

CTaskbarProgress::CTaskbarProgress(Sink sink) {
  SetSink(std::move(sink));
}

CTaskbarProgress::~CTaskbarProgress() = default;

void CTaskbarProgress::SetSink(Sink sink) {
  m_sink = sink ? std::move(sink) : DesktopSink();
}

void CTaskbarProgress::SetProgressValue(std::uint64_t completed, std::uint64_t total) {
  TaskbarState next = m_state;
  next.progressVisible = true;
  double fraction = total == 0 ? 0.0 : static_cast<double>(completed) / static_cast<double>(total);
  fraction = std::clamp(fraction, 0.0, 1.0);
  next.progress = std::floor(fraction * 1000.0) / 1000.0;
  Publish(next);
}

void CTaskbarProgress::SetNoProgress() {
  TaskbarState next = m_state;
  next.progressVisible = false;
  next.progress = 0.0;
  Publish(next);
}

void CTaskbarProgress::Attach(HWND window) {
  m_pWindow.reset();
  if (window != nullptr) m_pWindow.reset(WatchWindow(window));
}

bool CTaskbarProgress::RequestAttention() {
  if (!FlashInactiveWindow()) return false;
  TaskbarState next = m_state;
  next.urgent = true;
  Publish(next);
  return true;
}

void CTaskbarProgress::OnWindowActivated() {
  if (!m_state.urgent) return;
  TaskbarState next = m_state;
  next.urgent = false;
  Publish(next);
}

void CTaskbarProgress::Publish(TaskbarState next) {
  // The entry starts with no bar and no request, as the desktop shows it before any state.
  if (next == m_state) return;
  m_state = next;
  if (m_sink) m_sink(m_state);
}
