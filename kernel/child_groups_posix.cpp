// Ending a child's group at once: SIGKILL to the whole group (kill is async-signal-safe).
#include <signal.h>

#include "kernel/child_groups.h"

namespace kernel::child_groups_backend {

void EndGroupAtOnce(pid_t group) {
  ::kill(-group, SIGKILL);
}

}  // namespace kernel::child_groups_backend
