// Installing the process-wide crash-dump filter, on either platform: CrashDumpFilter.h (POSIX
// signals) and CrashDumpFilter_win32.h (the unhandled-exception filter) say what it does there.
#pragma once

// Installs the filter. Meant for static initialisation, before the application object and any
// thread exist; later calls do nothing.
void InstallCrashDumpFilter();

// True once InstallCrashDumpFilter has run.
bool IsCrashDumpFilterInstalled();
