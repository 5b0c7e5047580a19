#include "clipremuxer/OutputFile.h"

#include "kernel/output_lock.h"
#include "kernel/path.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace clipremuxer {
namespace {

// The longest file name (without its folder) that file systems take.
constexpr std::size_t kMaxNameBytes = 255;

// The temporary file's path for the signal handler: written before g_bTempArmed is set, and only
// read by the handler while it is set.
char g_szTempPath[4096];
volatile sig_atomic_t g_bTempArmed = 0;

void RemoveTempAndDie(int signo) {
  if (g_bTempArmed) ::unlink(g_szTempPath);
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = &RemoveTempAndDie;
  sigemptyset(&action.sa_mask);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signo, &action, nullptr);
}

}  // namespace

bool COutputFile::Create(const std::string& outputPath) {
  Discard();
  m_strOutputPath = outputPath;
  // A hidden name that says what it is: ".NAME.XXXXXX.part" beside the output. A file name may
  // hold 255 bytes, so NAME is shortened (at a character boundary) where the whole would not fit.
  std::string shown = kernel::FileNameOf(outputPath);
  const std::size_t room = kMaxNameBytes - std::strlen(".") - std::strlen(".XXXXXX.part");
  if (shown.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
  }
  std::string hidden = ".";
  hidden += shown;
  hidden += ".XXXXXX.part";
  std::string pattern = kernel::JoinPath(kernel::FolderOf(outputPath), hidden);
  if (pattern.size() >= sizeof g_szTempPath) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  InstallSignalCleanup();
  const int fd = ::mkostemps(name.data(), 5, O_CLOEXEC);
  if (fd < 0) return false;
  m_nFd = fd;
  m_strTempPath.assign(name.data());
  std::memcpy(g_szTempPath, name.data(), name.size());
  g_bTempArmed = 1;
  // Held for as long as this process lives: a later run on the output removes the file only once
  // no live process holds it (kill -9 runs no cleanup of ours).
  kernel::HoldTemporary(fd);
  // mkostemps makes the file private (0600); the AVI gets the mode a new file normally gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return true;
}

bool COutputFile::CloseAndReplace(int fd) {
  // close reports late write errors (network file systems); a failure there means data is lost.
  if (::close(fd) != 0 || ::rename(m_strTempPath.c_str(), m_strOutputPath.c_str()) != 0) {
    return false;
  }
  g_bTempArmed = 0;
  return true;
}

void COutputFile::CloseDescriptor(int fd) {
  ::close(fd);
}

void COutputFile::RemoveTemp() {
  g_bTempArmed = 0;
  ::unlink(m_strTempPath.c_str());
}

}  // namespace clipremuxer
