// What the output file does alike on every platform: committing (close, then rename over the
// output, and on failure remove the temporary file and report why) and discarding.
#include <cerrno>

#include "clipremuxer/OutputFile.h"

namespace clipremuxer {

COutputFile::~COutputFile() {
  Discard();
}

bool COutputFile::Commit() {
  if (m_nFd < 0) {
    errno = EBADF;
    return false;
  }
  const int fd = m_nFd;
  m_nFd = -1;
  if (!CloseAndReplace(fd)) {
    const int saved = errno;
    Discard();
    errno = saved;
    return false;
  }
  m_strTempPath.clear();
  return true;
}

void COutputFile::Discard() {
  if (m_nFd >= 0) {
    CloseDescriptor(m_nFd);
    m_nFd = -1;
  }
  if (!m_strTempPath.empty()) {
    RemoveTemp();
    m_strTempPath.clear();
  }
}

}  // namespace clipremuxer
