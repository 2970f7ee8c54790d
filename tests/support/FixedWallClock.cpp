#include "FixedWallClock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace testsupport {

namespace {

constexpr qint64 kRunning = -1;
std::atomic<qint64> fixedSecond{kRunning};

// The C library's own function of that name, which the stand-ins below hide.
template <typename Function> Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using ClockGetTime = int (*)(clockid_t, timespec*);
using GetTimeOfDay = int (*)(timeval*, void*);

} // namespace

void FixWallClock(std::optional<qint64> secondsSinceEpoch) {
    fixedSecond = secondsSinceEpoch.value_or(kRunning);
}

} // namespace testsupport

// Calls from the Qt libraries reach these definitions before the C library's; Qt reads the
// calendar time through either.
extern "C" int clock_gettime(clockid_t clock, timespec* when) {
    const qint64 fixed = testsupport::fixedSecond;
    if (fixed != testsupport::kRunning && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        *when = timespec{time_t(fixed), 0};
        return 0;
    }
    static const auto real = testsupport::Real<testsupport::ClockGetTime>("clock_gettime");
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(clock, when);
}

extern "C" int gettimeofday(timeval* when, void* zone) {
    const qint64 fixed = testsupport::fixedSecond;
    if (fixed != testsupport::kRunning && when != nullptr) {
        *when = timeval{time_t(fixed), 0};
        return 0;
    }
    static const auto real = testsupport::Real<testsupport::GetTimeOfDay>("gettimeofday");
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(when, zone);
}
