/*
 * ENOSPC and EDQUOT both count as a full disk on POSIX.
 */
#include <cerrno>

#include "kernel/file_errors.h"

namespace kernel {

bool IsOutOfSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

}  // namespace kernel
