// Output locks on flock. flock belongs to the open file description, so it conflicts within one
// process as well as between processes, and the system drops it when the holder's last descriptor
// closes, that is when the holder ends. A lock file may be unlinked by its holder while another
// process has it open and waits to lock it; whoever locks a file checks that its path still names
// the file it locked, and starts again otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/output_lock.h"
#include "kernel/path.h"

namespace kernel {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::intptr_t OutputLock::Acquire(const std::string& lockPath, Outcome* outcome, int* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      *error = errno;
      *outcome = Outcome::kFailed;
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *error = errno;
      *outcome = errno == EWOULDBLOCK ? Outcome::kHeld : Outcome::kFailed;
      ::close(fd);
      return -1;
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        SameFile(locked, named)) {
      *outcome = Outcome::kTaken;
      return fd;
    }
    // The holder removed the file between our open and our lock: try the path's new file.
    ::close(fd);
  }
  *error = EAGAIN;
  *outcome = Outcome::kFailed;
  return -1;
}

void OutputLock::Release() {
  // Unlinked while still locked: a process that opened the file meanwhile finds, once it has the
  // lock, that the path no longer names it.
  ::unlink(m_strLockPath.c_str());
  ::close(static_cast<int>(m_handle));
}

std::vector<std::string> RemoveAbandonedTemporaries(const std::string& outputPath) {
  std::vector<std::string> removed;
  const std::string folder = FolderOf(outputPath);
  const std::string outputName = FileNameOf(outputPath);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return removed;
  std::vector<std::string> candidates;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (IsTemporaryNameOf(entry->d_name, outputName)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : candidates) {
    const std::string path = JoinPath(folder, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // A writer that lives holds its lock; only a file nobody holds, still under its name, goes.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named) &&
        ::unlink(path.c_str()) == 0) {
      removed.push_back(name);
    }
    ::close(fd);
  }
  return removed;
}

bool HoldTemporary(int fd) {
  // Waits: a later run that looks at the file holds the lock for a moment only.
  int result;
  do {
    result = ::flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace kernel
