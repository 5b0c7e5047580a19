// Windows: the cache manager writes dirty pages behind on its own within about a second, and the
// system offers no call that starts the write of a range without waiting for it
// (FlushFileBuffers waits for the whole file), so there is nothing to ask for.
#include "kernel/write_back.h"

namespace kernel {

void StartWriteBack(int /*fd*/, std::int64_t /*offset*/, std::int64_t /*length*/) {}

}  // namespace kernel
