// The LauncherEntry interface through which Linux docks and taskbars (KDE Plasma's task manager,
// Dash to Dock, Plank and others) show a program's progress and urgency on its entry: the D-Bus
// signal com.canonical.Unity.LauncherEntry.Update(s app_uri, a{sv} properties) on the session
// bus, where app_uri names the program's desktop entry ("application://recmorph.desktop") and
// the properties used here are "progress" (double, 0 to 1), "progress-visible" (bool) and
// "urgent" (bool). Part of the class layer's Linux backend. GUI thread only.
#pragma once

#include <QDBusConnection>
#include <QString>

struct TaskbarState;

// The object path the signal is sent from.
constexpr const char* kLauncherEntryPath = "/com/canonical/unity/launcherentry/recmorph";

// "application://" + the program's desktop file name + ".desktop" ("recmorph" when unset).
QString LauncherEntryAppUri();

// Sends one Update signal for state on bus; false when the bus is not connected or refused it.
bool EmitLauncherEntryUpdate(const QDBusConnection& bus, const QString& appUri,
                             const TaskbarState& state);
