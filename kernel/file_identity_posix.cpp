// POSIX: the identity is stat()'s device and inode numbers.
#include <sys/stat.h>

#include "kernel/file_identity.h"

namespace kernel {

bool GetFileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity->device = static_cast<std::uint64_t>(st.st_dev);
  identity->inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace kernel
