// What a failed file operation's errno value means, where the platforms differ. Pure functions.
#pragma once

namespace kernel {

// True when error says the disk (or the user's quota on it) is full: ENOSPC, and EDQUOT where the
// platform has it.
bool IsOutOfSpace(int error);

}  // namespace kernel
