// The Qt backend of CTaskbarProgress: the LauncherEntry signal (qt/LauncherEntry.h) and
// QApplication::alert. An event filter on the window sees its activation.
#include "classlayer/TaskbarProgress.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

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

CTaskbarProgress::Sink CTaskbarProgress::DesktopSink() {
  return [](const TaskbarState& state) {
    EmitLauncherEntryUpdate(QDBusConnection::sessionBus(), LauncherEntryAppUri(), state);
  };
}

CTaskbarWindow* CTaskbarProgress::WatchWindow(HWND window) {
  return new CTaskbarWindow(window, *this);
}

void CTaskbarProgress::WindowDeleter::operator()(CTaskbarWindow* watch) const {
  delete watch;
}

bool CTaskbarProgress::FlashInactiveWindow() {
  QWidget* window = m_pWindow != nullptr ? m_pWindow->Window() : nullptr;
  if (window == nullptr || window->isActiveWindow()) return false;
  QApplication::alert(window, 0);  // until the window is activated
  return true;
}
