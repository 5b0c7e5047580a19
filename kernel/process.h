// Child processes: start one from an argument vector with given standard handles, query its exit
// code and its processor time, ask it to end, end it, and wait for it (with or without a limit).
//
// No shell is involved: the arguments reach the child exactly as given, so quotes, spaces or CJK
// characters in a file name cannot change them. The child receives the three standard handles it
// is given and no other descriptor of this process.
//
// Exit codes follow the platform's convention: kStillActive while the child runs; afterwards its
// exit status, or 128 + the signal number when a signal ended it.
//
// A child never outlives this process: whatever ends this process (a signal it cannot catch
// included), its children are ended with it. Each child runs in a group of its own together with
// whatever it starts itself, so that ending it reaches them too, and a signal aimed at this
// program's group (Ctrl-C in a terminal) does not reach the child on its own. On Windows the group
// is a job object of the child's own that ends everything in it when its last handle closes; only
// this object holds that handle, and the system closes it when this process ends.
//
// Only this object ever reaps its own child (waitpid on its own pid), so a pid is never reused
// while the object can still signal it. Every member may be called from any thread at any time
// while the object lives; the owner destroys it only after the child has ended and no other thread
// uses it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kernel {

// The exit code answered while the child still runs (the platform's STILL_ACTIVE).
inline constexpr int kStillActive = 259;

// The child's standard input, output and error; -1 gives it the null device (/dev/null, NUL on
// Windows), so that no standard handle is left closed in the child. The same descriptor may be
// given more than once.
struct StdHandles {
  int input = -1;
  int output = -1;
  int error = -1;
};

class Process {
 public:
  // Starts the program at argv[0] (a path; PATH is not searched) with the arguments argv, this
  // process's environment and current folder, and the given standard handles. The thread that
  // starts a child must live until the child has ended (on Linux the child's end-with-us tie
  // belongs to that thread). Null when the child could not be started (no such program, not
  // executable, no resources); *error, when given, receives the errno value.
  static std::unique_ptr<Process> Spawn(const std::vector<std::string>& argv,
                                        const StdHandles& handles, int* error = nullptr);

  // Reaps the child if it has ended; a child that still runs is left running on POSIX, and ended
  // with its job on Windows.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Id() const { return m_pid; }

  // kStillActive while the child runs, else its exit code. Never waits.
  int GetExitCode();
  // Waits, without spinning, until the child has ended; answers its exit code.
  int WaitForExit();
  // Waits at most limit for the child to end; answers its exit code, or kStillActive when it
  // still runs after the limit. Wakes as soon as the child ends.
  int WaitForExitFor(std::chrono::milliseconds limit);
  // The polite end request: asks the child (and its group) to end, giving it the chance to clean
  // up (SIGTERM). The child may ignore it. False when it had already ended. Windows has no such
  // request for a console program without a console window: there it ends the job at once with
  // the exit code a SIGTERM would give, 128 + 15.
  bool RequestEnd();
  // Ends the child and its group at once; it cannot refuse (SIGKILL; on Windows the job ends with
  // the exit code 128 + 9). False when it had already ended (nothing is sent then).
  bool Terminate();
  // RequestEnd(), then up to grace for the child to end, then Terminate(); answers the exit code
  // once the child has ended.
  int End(std::chrono::milliseconds grace);
  // The processor time the child has used so far (user and system; GetProcessTimes on Windows);
  // -1 when it cannot be read (for example once the child has been reaped).
  std::chrono::nanoseconds CpuTime();

 private:
  explicit Process(pid_t pid) : m_pid(pid) {}
  // The platform's part of Spawn, for a non-empty argv; *error (never null) as for Spawn.
  static std::unique_ptr<Process> Launch(const std::vector<std::string>& argv,
                                         const StdHandles& handles, int* error);
  // Reaps the child if it has ended (or, with block, once it ends); m_mutex must be held.
  void ReapLocked(bool block);
  // RequestEnd (force false) and Terminate (force true): false when the child had ended already.
  bool SendEnd(bool force);
  // The platform's part of SendEnd and CpuTime, for a child not yet reaped; m_mutex must be held.
  void SendEndLocked(bool force);
  std::chrono::nanoseconds CpuTimeLocked();

  const pid_t m_pid;
  std::mutex m_mutex;     // guards m_reaped and m_exitCode, and orders reaping against kill()
  bool m_reaped = false;  // the child has been reaped; its pid may belong to someone else now
  int m_exitCode = kStillActive;
  std::intptr_t m_handle = 0;  // Win32: the process handle
  std::intptr_t m_job = 0;     // Win32: the job object that holds the child and what it starts
};

}  // namespace kernel
