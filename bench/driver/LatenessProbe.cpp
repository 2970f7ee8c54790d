#include "LatenessProbe.h"

#include "Clock.h"

#include <algorithm>

namespace bench {

LatenessProbe::LatenessProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LatenessProbe::Tick);
}

void LatenessProbe::Start() {
    worstNs_ = 0;
    lastNs_ = NowNs();
    timer_.start();
}

void LatenessProbe::Stop() {
    timer_.stop();
    Tick(); // a stall that is still going on when the load ends counts too
}

void LatenessProbe::Tick() {
    const std::int64_t now = NowNs();
    worstNs_ = std::max(worstNs_, now - lastNs_ - std::int64_t(kIntervalMs) * 1000000);
    lastNs_ = now;
}

} // namespace bench
