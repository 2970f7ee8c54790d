/*
 * One background thread, started in the constructor, sleeps while no step is armed. Arm stores the
 * step's name and deadline and wakes it. If a deadline passes with a step still armed, qFatal ends
 * the process. The destructor sets stopping_, wakes the thread and joins it.
 */
#include "Watchdog.h"

#include <QtGlobal>

namespace testsupport {

// thread_ is declared last, so Run starts only after every other member is built.
Watchdog::Watchdog(std::chrono::milliseconds limit)
    : limit_(limit)
    , thread_([this] { Run(); }) {}

Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void Watchdog::Arm(const QString& what) {
    {
        const std::lock_guard lock(mutex_);
        what_ = what;
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_one();
}

void Watchdog::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (what_.isEmpty()) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !what_.isEmpty() &&
                   std::chrono::steady_clock::now() >= deadline_) {
            qFatal("hung for more than %lld ms: %s", qint64(limit_.count()), qPrintable(what_));
        }
    }
}

} // namespace testsupport
