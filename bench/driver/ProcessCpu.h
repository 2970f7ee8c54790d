#pragma once

#include <QtGlobal>
#include <cstdint>

namespace bench {

// Processor time of another process's main thread, in nanoseconds as the scheduler counts it
// (/proc/<pid>/schedstat): the like of this process's GUI thread clock for a single-threaded
// helper. -1 when it cannot be read.
std::int64_t MainThreadCpuNs(qint64 pid);
// The same for all of a process's threads together. -1 when it cannot be read.
std::int64_t ProcessCpuNs(qint64 pid);

} // namespace bench
