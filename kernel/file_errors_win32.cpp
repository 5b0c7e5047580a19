// The C run-time on Windows has no EDQUOT; a full quota shows as ENOSPC.
#include <cerrno>

#include "kernel/file_errors.h"

namespace kernel {

bool IsOutOfSpace(int error) {
  return error == ENOSPC;
}

}  // namespace kernel
