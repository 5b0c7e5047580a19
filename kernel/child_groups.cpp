// The table of live child groups: lock-free slots, so that a signal handler may read it.
#include <atomic>

#include "kernel/child_groups.h"

namespace kernel {

namespace {

constexpr int kSlots = 64;
std::atomic<pid_t> g_groups[kSlots];

static_assert(std::atomic<pid_t>::is_always_lock_free);

}  // namespace

void RecordChildGroup(pid_t group) {
  for (auto& slot : g_groups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group)) return;
  }
}

void ForgetChildGroup(pid_t group) {
  for (auto& slot : g_groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void EndChildGroupsAtOnce() {
  for (auto& slot : g_groups) {
    const pid_t group = slot.load();
    if (group > 0) child_groups_backend::EndGroupAtOnce(group);
  }
}

}  // namespace kernel
