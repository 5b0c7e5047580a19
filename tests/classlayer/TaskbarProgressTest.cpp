// The taskbar entry: the states it sends (through a recorder in place of the desktop), the
// attention request, and the LauncherEntry signal as it arrives on a private session bus.
#include <gtest/gtest.h>

#include <signal.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QVariantMap>
#include <QWidget>
#include <cstdio>

#include <cstdlib>
#include <string>
#include <vector>

#include "classlayer/qt/LauncherEntry.h"
#include "classlayer/TaskbarProgress.h"

namespace {

// Only changes are sent: the repeated 1/400 and 200/400 add nothing, 500/400 is clamped to 1.0,
// and the second SetNoProgress adds nothing, giving five states: 0, 0.002, 0.5, 1.0 and hidden.
TEST(TaskbarProgressTest, SendsEachChangeOnceAndHidesTheBar) {
  std::vector<TaskbarState> sent;
  CTaskbarProgress taskbar([&](const TaskbarState& s) { sent.push_back(s); });
  taskbar.SetProgressValue(0, 400);
  taskbar.SetProgressValue(1, 400);  // 0.0025: below a thousandth's step from 0.002
  taskbar.SetProgressValue(1, 400);
  taskbar.SetProgressValue(200, 400);
  taskbar.SetProgressValue(200, 400);
  taskbar.SetProgressValue(500, 400);  // clamped
  taskbar.SetNoProgress();
  taskbar.SetNoProgress();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_TRUE(sent[0].progressVisible);
  EXPECT_EQ(sent[0].progress, 0.0);
  EXPECT_DOUBLE_EQ(sent[1].progress, 0.002);
  EXPECT_DOUBLE_EQ(sent[2].progress, 0.5);
  EXPECT_DOUBLE_EQ(sent[3].progress, 1.0);
  EXPECT_FALSE(sent[4].progressVisible);
  for (const TaskbarState& s : sent) EXPECT_FALSE(s.urgent);
}

// Without a window, or while it is active, nothing is asked and nothing is sent; when it is
// inactive one urgent state is sent, and activating the window alone sends a state with urgent
// cleared.
TEST(TaskbarProgressTest, AsksForAttentionOnlyWhenInactiveUntilActivated) {
  std::vector<TaskbarState> sent;
  CTaskbarProgress taskbar([&](const TaskbarState& s) { sent.push_back(s); });
  EXPECT_FALSE(taskbar.RequestAttention());  // no window
  QWidget window;
  QWidget other;
  window.show();
  other.show();
  taskbar.Attach(&window);

  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(window.isActiveWindow());
  EXPECT_FALSE(taskbar.RequestAttention());
  EXPECT_TRUE(sent.empty());

  QApplication::setActiveWindow(&other);
  ASSERT_FALSE(window.isActiveWindow());
  EXPECT_TRUE(taskbar.RequestAttention());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent.back().urgent);

  QApplication::setActiveWindow(&window);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent.back().urgent);
  // The taskbar lets go of the window here, since window, declared after it, is destroyed before
  // it.
  taskbar.Attach(nullptr);
}

// Records the LauncherEntry signals that arrive on a bus.
class LauncherEntryRecorder : public QObject {
  Q_OBJECT
 public:
  // One received signal: the application URI and its property map.
  struct Update {
    QString appUri;
    QVariantMap properties;
  };
  std::vector<Update> updates;

 public slots:
  // Connected by the SLOT string, so this signature must stay (QString, QVariantMap) to match the
  // signal.
  void OnUpdate(const QString& appUri, const QVariantMap& properties) {
    updates.push_back({appUri, properties});
  }
};

// A session bus of the test's own; the daemon ends with the object.
class PrivateBus {
 public:
  // Starts a forked dbus-daemon whose first output line is its address and second its pid; if
  // popen fails or nothing is printed, address stays empty and the test skips.
  PrivateBus() {
    std::FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (out == nullptr) return;
    char line[512];
    if (std::fgets(line, sizeof line, out) != nullptr) address = QString::fromUtf8(line).trimmed();
    if (std::fgets(line, sizeof line, out) != nullptr) pid = std::atoi(line);
    pclose(out);
  }
  // A pid of 0 means no daemon was started, so nothing is killed.
  ~PrivateBus() {
    if (pid > 0) kill(pid, SIGTERM);
  }
  QString address;
  int pid = 0;
};

// Two named connections to the same private bus, one listening for Update on any sender and path
// and one emitting, so the signal really crosses the bus.
TEST(LauncherEntryTest, UpdateSignalArrivesOnTheBusWithItsProperties) {
  PrivateBus daemon;
  if (daemon.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
  QDBusConnection listener = QDBusConnection::connectToBus(daemon.address, "listener");
  QDBusConnection sender = QDBusConnection::connectToBus(daemon.address, "sender");
  ASSERT_TRUE(listener.isConnected());
  ASSERT_TRUE(sender.isConnected());
  LauncherEntryRecorder recorder;
  ASSERT_TRUE(listener.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                               &recorder, SLOT(OnUpdate(QString, QVariantMap))));
  // A round trip: the bus has taken the listener's match rule before anything is sent.
  listener.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId"));

  // ended sets only urgent, and progress-visible must then arrive false.
  TaskbarState running;
  running.progressVisible = true;
  running.progress = 0.25;
  TaskbarState ended;
  ended.urgent = true;
  ASSERT_TRUE(EmitLauncherEntryUpdate(sender, "application://recmorph.desktop", running));
  ASSERT_TRUE(EmitLauncherEntryUpdate(sender, "application://recmorph.desktop", ended));

  QElapsedTimer waited;
  waited.start();
  // Signals arrive through the event loop, so events are served for up to 10 seconds until both
  // updates are in.
  while (recorder.updates.size() < 2 && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_EQ(recorder.updates.size(), 2u);
  EXPECT_EQ(recorder.updates[0].appUri, "application://recmorph.desktop");
  EXPECT_EQ(recorder.updates[0].properties.value("progress").toDouble(), 0.25);
  EXPECT_EQ(recorder.updates[0].properties.value("progress-visible").toBool(), true);
  EXPECT_EQ(recorder.updates[0].properties.value("urgent").toBool(), false);
  EXPECT_EQ(recorder.updates[1].properties.value("progress-visible").toBool(), false);
  EXPECT_EQ(recorder.updates[1].properties.value("urgent").toBool(), true);
  // Closing the named connections frees their names for a later test.
  QDBusConnection::disconnectFromBus("listener");
  QDBusConnection::disconnectFromBus("sender");
}

TEST(LauncherEntryTest, AppUriNamesTheDesktopEntry) {
  const QString before = QGuiApplication::desktopFileName();
  QGuiApplication::setDesktopFileName("recmorph");
  EXPECT_EQ(LauncherEntryAppUri(), "application://recmorph.desktop");
  QGuiApplication::setDesktopFileName(before);
}

}  // namespace

#include "TaskbarProgressTest.moc"
