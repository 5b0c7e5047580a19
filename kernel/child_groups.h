// The process groups of this process's live children, for the one moment with no time to wait:
// the program ends at once (a second stop request, stop_signals.h) and first ends every child
// group, so that nothing a child started outlives it. A child's own end-with-us tie reaches only
// the child; its children would live on.
//
// Windows needs nothing here: each child's job object ends with this process. There the functions
// do nothing.
//
// Threads: any thread; EndChildGroupsAtOnce also from a signal handler (async-signal-safe).
#pragma once

#include <sys/types.h>

namespace kernel {

// Records the group a new child leads (its process id). A table of fixed size: when it is full,
// the group is not recorded and only the child's own tie ends it.
void RecordChildGroup(pid_t group);

// Forgets the group once its leader has been reaped.
void ForgetChildGroup(pid_t group);

// Ends every recorded group at once (SIGKILL to the whole group).
void EndChildGroupsAtOnce();

namespace child_groups_backend {
// The platform's part: ends one group at once; async-signal-safe.
void EndGroupAtOnce(pid_t group);
}  // namespace child_groups_backend

}  // namespace kernel
