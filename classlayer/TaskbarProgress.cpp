#include "classlayer/TaskbarProgress.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "classlayer/LauncherEntry.h"

// Watches the window for its activation, which ends an attention request.
class CTaskbarAttention : public QObject {
 public:
  CTaskbarAttention(QWidget* window, CTaskbarProgress& owner) : QObject(window), m_owner(owner) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) m_owner.OnWindowActivated();
    return QObject::eventFilter(watched, event);
  }

 private:
  CTaskbarProgress& m_owner;
};

CTaskbarProgress::CTaskbarProgress(Sink sink) {
  SetSink(std::move(sink));
}

void CTaskbarProgress::SetSink(Sink sink) {
  m_sink = std::move(sink);
  if (!m_sink) {
    m_sink = [](const TaskbarState& state) {
      EmitLauncherEntryUpdate(QDBusConnection::sessionBus(), LauncherEntryAppUri(), state);
    };
  }
}

CTaskbarProgress::~CTaskbarProgress() {
  // The watcher belongs to the window; it must not call back into an object that is gone.
  delete m_watch.data();
}

void CTaskbarProgress::Attach(QWidget* window) {
  delete m_watch.data();
  m_window = window;
  if (window != nullptr) m_watch = new CTaskbarAttention(window, *this);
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

bool CTaskbarProgress::RequestAttention() {
  QWidget* window = m_window.data();
  if (window == nullptr || window->isActiveWindow()) return false;
  QApplication::alert(window, 0);  // until the window is activated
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
