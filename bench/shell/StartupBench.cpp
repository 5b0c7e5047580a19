// Start-up to a shown, idle main dialog: the program is started as a fresh child process that
// runs the real start-up (dynamic loading, static initialisation with the crash filter, the Qt
// application made by the application object, InitInstance, the dialog). The child writes one
// byte to its standard output at the first moment the shown dialog's event loop has nothing left
// to do; the parent times from just before the spawn to that byte on the steady clock. Offscreen
// unless QT_QPA_PLATFORM says otherwise.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "res/Templates.h"
#include "ui/RecMorphApp.h"
#include "ui/RecMorphDlg.h"

extern char** environ;

namespace {

bool g_child = false;  // set by main before the start-up; read when the application exists

// Runs when the start-up makes its application (a start-up function of Qt's): in the child, polls
// until the dialog is shown, then reports the first idle moment of its loop and closes it.
void WatchForTheIdleDialog() {
  if (!g_child) return;
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(0);
  QObject::connect(poll, &QTimer::timeout, [poll] {
    CDialog* dlg = theApp.m_pMainWnd;
    if (dlg == nullptr || dlg->GetSafeHwnd() == nullptr || !dlg->GetSafeHwnd()->isVisible()) return;
    poll->stop();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [dlg] {
                       static bool reported = false;
                       if (reported) return;
                       reported = true;
                       const char ready = '!';
                       if (write(STDOUT_FILENO, &ready, 1) != 1) std::_Exit(3);
                       dlg->EndDialog(IDCANCEL);
                     });
  });
  poll->start();
}
Q_COREAPP_STARTUP_FUNCTION(WatchForTheIdleDialog)

// One start-up: milliseconds from the spawn to the child's byte, or a negative value on failure.
double TimeOneStartUp(const char* self) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fd[0]);
  posix_spawn_file_actions_addclose(&actions, fd[1]);
  char* childArgv[] = {const_cast<char*>(self), const_cast<char*>("--child"), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, childArgv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fd[1]);
  if (spawned != 0) {
    close(fd[0]);
    return -1;
  }
  char ready = 0;
  const ssize_t n = read(fd[0], &ready, 1);
  const auto end = std::chrono::steady_clock::now();
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n != 1) {
    std::fprintf(stderr, "bench_startup: the child reported nothing (status %d)\n", status);
    return -1;
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // QT_QPA_PLATFORM=xcb with DISPLAY for a real X
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
    // As the program's main does: the application object makes the Qt application itself.
    g_child = true;
    char* childArgv[] = {argv[0], nullptr};
    InitProgramResources();
    return RunRecMorphApp(1, childArgv);
  }
  constexpr int kRuns = 11;
  std::vector<double> ms;
  for (int run = 0; run < kRuns; ++run) {
    const double took = TimeOneStartUp(argv[0]);
    if (took < 0) return 1;
    ms.push_back(took);
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "start-up of a fresh process to a shown, idle dialog (%s, %d runs, steady clock): median "
      "%.1f ms (min %.1f, max %.1f)\n",
      std::getenv("QT_QPA_PLATFORM"), kRuns, ms[kRuns / 2], ms.front(), ms.back());
  return 0;
}
