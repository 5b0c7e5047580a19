// An output file's lock among processes: while one process holds it, no other process that asks
// for it gets it, and it ends with the process that holds it, however that process ends (kill -9
// included). It is a lock file beside the output, ".NAME.recmorph-lock": an advisory lock (flock)
// on POSIX, a handle opened with no sharing and deleted on close on Windows. The lock file is
// removed when the lock is released; a file a killed holder left behind is taken over.
//
// Also here: finding the hidden temporary files ".NAME.XXXXXX.part" that a converter killed in
// mid-write left beside the output. A converter that writes one holds it (a lock on POSIX, its open
// handle on Windows) for as long as it lives, so a file nobody holds belongs to no live process.
//
// Paths are UTF-8. Threads: an OutputLock belongs to the thread that took it until it is
// released; the functions may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kernel {

class OutputLock {
 public:
  enum class Outcome {
    kTaken,   // this object holds the lock
    kHeld,    // another holder (this process or another live one) has it
    kFailed,  // no lock file could be made (a read-only or missing folder, no rights)
  };

  // Takes the lock of outputPath without waiting. The lock is the returned object's (null unless
  // the outcome is kTaken); *error, when given, receives the errno value of a failure.
  static std::unique_ptr<OutputLock> Take(const std::string& outputPath, Outcome* outcome,
                                          int* error = nullptr);

  // Removes the lock file and releases the lock.
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // The lock file's path for outputPath: ".NAME.recmorph-lock" in the output's folder, where a
  // NAME too long for that is shortened and marked with a digest of the whole name.
  static std::string LockPathFor(const std::string& outputPath);

 private:
  OutputLock(std::string lockPath, std::intptr_t handle)
      : m_strLockPath(std::move(lockPath)), m_handle(handle) {}
  // The platform's part of Take: a lock file that holds the lock, or kHeld / kFailed.
  static std::intptr_t Acquire(const std::string& lockPath, Outcome* outcome, int* error);
  // The platform's part of the destructor.
  void Release();

  std::string m_strLockPath;
  std::intptr_t m_handle;  // POSIX: the descriptor; Windows: the HANDLE
};

// Whether name is the name of a temporary file that a converter writes for the output named
// outputName: "." + outputName + "." + six characters + ".part", where a name too long for a file
// name is shortened.
bool IsTemporaryNameOf(const std::string& name, const std::string& outputName);

// Removes the temporary files of outputPath (see IsTemporaryNameOf) that no live process holds,
// and answers their file names. Only regular files are removed; one that a live writer holds, or
// that cannot be removed, stays. Call it only while holding the output's OutputLock.
std::vector<std::string> RemoveAbandonedTemporaries(const std::string& outputPath);

// For a converter that writes a temporary file: marks the open file fd as held by this process
// for as long as fd stays open (a lock on POSIX; on Windows the open handle is the mark already).
// False when the mark could not be set.
bool HoldTemporary(int fd);

}  // namespace kernel
