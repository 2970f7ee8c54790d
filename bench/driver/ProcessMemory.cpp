/*
 * Builds a ProcessMemory from the resident size, clamped at zero, and for this process adds the
 * allocator's bytes in use.
 */
#include "ProcessMemory.h"

#include "ProcessFacts.h"

#include <algorithm>
#include <malloc.h>

namespace bench {

ProcessMemory ProcessMemory::OfSelf() {
    ProcessMemory memory = Of(-1);
    memory.heapBytes = qint64(mallinfo2().uordblks);
    return memory;
}

ProcessMemory ProcessMemory::Of(qint64 pid) {
    return ProcessMemory{std::max<qint64>(0, testkit::ResidentBytes(pid)), 0};
}

} // namespace bench
