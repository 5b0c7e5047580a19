/*
 * Builds the program's desktop-entry URI and sends one LauncherEntry Update signal carrying a
 * TaskbarState's progress, its visibility and its urgency.
 */
#include "classlayer/qt/LauncherEntry.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

#include "classlayer/TaskbarProgress.h"

QString LauncherEntryAppUri() {
  QString name = QGuiApplication::desktopFileName();
  if (name.isEmpty()) name = QStringLiteral("recmorph");
  return QStringLiteral("application://") + name + QStringLiteral(".desktop");
}

bool EmitLauncherEntryUpdate(const QDBusConnection& bus, const QString& appUri,
                             const TaskbarState& state) {
  if (!bus.isConnected()) return false;
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kLauncherEntryPath), QStringLiteral("com.canonical.Unity.LauncherEntry"),
      QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress"), state.progress);
  properties.insert(QStringLiteral("progress-visible"), state.progressVisible);
  properties.insert(QStringLiteral("urgent"), state.urgent);
  // The order matches the signal's (s, a{sv}) signature; a QVariantMap marshals as a{sv}.
  signal << appUri << properties;
  return bus.send(signal);
}
