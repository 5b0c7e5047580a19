// Windows records no groups (see child_groups.h): each child's job object ends with this process.
#include "kernel/child_groups.h"

namespace kernel::child_groups_backend {

void EndGroupAtOnce(pid_t) {}

}  // namespace kernel::child_groups_backend
