#pragma once

#include <cstdint>
#include <ctime>

namespace testkit {

// Nanoseconds on the monotonic clock. Every benchmark process reads the same clock, so a time
// stamp taken in one process can be compared with one taken in another.
inline std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Nanoseconds of CPU time the calling thread has used.
inline std::int64_t ThreadCpuNs() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::int64_t(used.tv_sec) * 1000000000 + used.tv_nsec;
}

} // namespace testkit
