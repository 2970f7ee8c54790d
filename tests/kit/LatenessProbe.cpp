/*
 * Measures how late a 10 ms precise timer in the GUI thread's event loop fires. Each tick compares
 * the wall time and the thread's processor time since the previous tick and keeps the worst excess
 * of each. Start clears both worst values, Restart only moves the start of the current interval,
 * and Stop takes one last reading.
 */
#include "LatenessProbe.h"

#include "Clock.h"

#include <algorithm>

namespace testkit {

LatenessProbe::LatenessProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LatenessProbe::Tick);
}

void LatenessProbe::Start() {
    worstNs_ = 0;
    worstBusyNs_ = 0;
    lastNs_ = NowNs();
    lastCpuNs_ = ThreadCpuNs();
    timer_.start();
}

void LatenessProbe::Stop() {
    timer_.stop();
    Tick(); // a stall that is still going on when the load ends counts too
}

void LatenessProbe::Restart() {
    lastNs_ = NowNs();
    lastCpuNs_ = ThreadCpuNs();
}

void LatenessProbe::Tick() {
    const std::int64_t now = NowNs();
    const std::int64_t cpu = ThreadCpuNs();
    // This is the time beyond the interval since the last tick: a tick 25 ms after the previous
    // one is 15 ms late. An early tick gives a negative value, which never raises the worst above
    // its starting 0.
    const std::int64_t late = now - lastNs_ - std::int64_t(kIntervalMs) * 1000000;
    worstNs_ = std::max(worstNs_, late);
    // The busy lateness is capped by the processor time the thread used over the same span, so
    // time spent waiting for a core does not count.
    worstBusyNs_ = std::max(worstBusyNs_, std::min(late, cpu - lastCpuNs_));
    lastNs_ = now;
    lastCpuNs_ = cpu;
}

} // namespace testkit
