#pragma once

#include <QtGlobal>

namespace bench {

// Memory of a process: resident pages as the system counts them, and for this process also the
// bytes its allocator has handed out.
struct ProcessMemory {
    qint64 residentBytes = 0;
    qint64 heapBytes = 0;

    static ProcessMemory OfSelf();
    static ProcessMemory Of(qint64 pid);
};

} // namespace bench
