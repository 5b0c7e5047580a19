#include "classlayer/TaskbarProgress.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "classlayer/qt/LauncherEntry.h"

namespace {

// Watches the window for its activation, which ends an attention request.
class CTaskbarAttention : public QObject {
 public:
  CTaskbarAttention(QWidget* window, std::function<void()> activated)
      : QObject(window), m_activated(std::move(activated)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) m_activated();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_activated;
};

}  // namespace

// The window and its watcher; both pointers go null when Qt destroys the window.
class CTaskbarWindow {
 public:
  CTaskbarWindow(QWidget* window, CTaskbarProgress& owner)
      : m_window(window),
        m_watch(new CTaskbarAttention(window, [&owner] { owner.OnWindowActivated(); })) {}
  // The watcher belongs to the window; it must not call back into an owner that is gone.
  ~CTaskbarWindow() { delete m_watch.data(); }
  QWidget* Window() const { return m_window.data(); }

 private:
  QPointer<QWidget> m_window;
  QPointer<CTaskbarAttention> m_watch;  // child of m_window: ends an attention request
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

CTaskbarProgress::~CTaskbarProgress() = default;

void CTaskbarProgress::Attach(HWND window) {
  m_pWindow.reset();
  if (window != nullptr) m_pWindow = std::make_unique<CTaskbarWindow>(window, *this);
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
  QWidget* window = m_pWindow != nullptr ? m_pWindow->Window() : nullptr;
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
