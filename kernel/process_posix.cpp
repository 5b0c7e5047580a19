// Child processes on fork, execve and waitpid (Linux).
//
// Why not posix_spawn: the child must be tied to this process's end (PR_SET_PDEATHSIG), which can
// only be set in the child between fork and exec. The child side of the fork below therefore
// makes only async-signal-safe calls on data prepared before the fork.
//
// Descriptors: the child's 0, 1 and 2 are the given descriptors (or /dev/null); every descriptor
// from 3 upward is marked close-on-exec in the child. Our own descriptors are close-on-exec
// anyway; the last step also covers descriptors that other code opened without that flag.
//
// Groups: the child leads a process group of its own (set on both sides of the fork, so that
// neither side can act on the group before it exists). Ending signals go to the whole group.
//
// Waiting: waitid with WNOWAIT blocks until the child has ended without reaping it; the reap then
// happens under the mutex, so no signal can ever go to a pid that has been reaped and possibly
// reused. A wait with a limit polls a pidfd, which wakes at the child's end.
#include "kernel/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "kernel/child_groups.h"

extern char** environ;

namespace kernel {

namespace {

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kStillActive;
}

// The child's side of the fork: sets up the group, the tie to our end, the signals and the
// standard handles, then runs the program. Async-signal-safe calls only. Reports a failure as an
// errno value on errorFd and exits.
[[noreturn]] void RunChild(pid_t parent, char* const* args, const StdHandles& handles,
                           int errorFd) {
  auto fail = [errorFd](int e) {
    while (::write(errorFd, &e, sizeof e) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  };
  static_assert(sizeof(int) <= PIPE_BUF);
  ::setpgid(0, 0);
  // Ended with us: the signal comes when the thread that forked ends, and with it this process.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
  // We may have ended before the tie was made.
  if (::getppid() != parent) ::_exit(127);

  // No blocked signals, and the default action for those a parent may have ignored or caught.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, SIG_DFL);

  // Move the given descriptors out of the way first, so that one of them being 0, 1 or 2 cannot be
  // overwritten before it has been copied; dup2 then clears close-on-exec on the targets.
  const int given[3] = {handles.input, handles.output, handles.error};
  const int flags[3] = {O_RDONLY, O_WRONLY, O_WRONLY};
  int source[3];
  for (int i = 0; i < 3; ++i) {
    source[i] = given[i] >= 0 ? ::fcntl(given[i], F_DUPFD_CLOEXEC, 3)
                              : ::open("/dev/null", flags[i] | O_CLOEXEC);
    if (source[i] < 0) fail(errno);
  }
  for (int i = 0; i < 3; ++i) {
    if (::dup2(source[i], i) < 0) fail(errno);
  }
  if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
    for (int fd = 3; fd < 65536; ++fd) {
      if (fd != errorFd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  ::execve(args[0], args, environ);
  const int e = errno;
  while (::write(errorFd, &e, sizeof e) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

std::unique_ptr<Process> Process::Launch(const std::vector<std::string>& argv,
                                         const StdHandles& handles, int* error) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child writes its errno here when it cannot run the program; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *error = errno;
    return nullptr;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(parent, args.data(), handles, report[1]);
  ::close(report[1]);
  if (pid < 0) {
    *error = errno;
    ::close(report[0]);
    return nullptr;
  }
  ::setpgid(pid, pid);  // fails harmlessly when the child has done it (or exec'd) already
  RecordChildGroup(pid);
  int childError = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &childError, sizeof childError);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childError)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ForgetChildGroup(pid);
    *error = childError;
    return nullptr;
  }
  return std::unique_ptr<Process>(new Process(pid));
}

Process::~Process() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked(false);
}

void Process::ReapLocked(bool block) {
  if (m_reaped) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == m_pid) {
    m_reaped = true;
    m_exitCode = ExitCodeOf(status);
    ForgetChildGroup(m_pid);
  } else if (r < 0) {
    // ECHILD: the child is not ours to wait for any more (someone reaped it behind our back, or
    // SIGCHLD is ignored). Count it as ended, so that nobody signals its pid again.
    m_reaped = true;
    m_exitCode = 128 + SIGKILL;
    ForgetChildGroup(m_pid);
  }
}

int Process::WaitForExit() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_reaped) return m_exitCode;
  }
  // Block outside the mutex until the child is a zombie; WNOWAIT leaves it unreaped, so its pid
  // stays ours until ReapLocked below. ECHILD means another call has reaped it meanwhile.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked(true);
  return m_exitCode;
}

int Process::WaitForExitFor(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  int pidfd = -1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ReapLocked(false);
    if (m_reaped) return m_exitCode;
    // Opened while the pid is still ours; the descriptor keeps naming this child afterwards.
    pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
  }
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    } else if (left > 0) {
      // Without pidfds: look again every few milliseconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(left < 2 ? left : 2));
    }
    const int code = GetExitCode();
    if (code != kStillActive || Clock::now() >= deadline) {
      if (pidfd >= 0) ::close(pidfd);
      return code;
    }
  }
}

void Process::SendEndLocked(bool force) {
  // Not reaped: the group still holds our child (at worst a zombie), so its id is not reused.
  const int sig = force ? SIGKILL : SIGTERM;
  ::kill(-m_pid, sig);
  ::kill(m_pid, sig);  // in case the child left its group
}

std::chrono::nanoseconds Process::CpuTimeLocked() {
  clockid_t clock;
  timespec ts{};
  if (::clock_getcpuclockid(m_pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) {
    return std::chrono::nanoseconds(-1);
  }
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace kernel
