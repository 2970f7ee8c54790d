#include "LookupThreads.h"

#include <system_error>
#include <thread>
#include <utility>

namespace platform {

LookupThreads& LookupThreads::Instance() {
    // Never freed: threads that a resolver still holds at exit use it until the process ends.
    static LookupThreads* threads = new LookupThreads;
    return *threads;
}

int LookupThreads::Start(std::function<void()> work) {
    const std::lock_guard lock(mutex_);
    if (threads_ >= kMaxThreads) {
        waiting_.push_back(std::move(work));
        return 0;
    }
    try {
        // Detached: at exit, a thread that the resolver holds must not hold up the process.
        std::thread([this, work = std::move(work)]() mutable { Serve(std::move(work)); }).detach();
    } catch (const std::system_error& failure) {
        return failure.code().value();
    }
    ++threads_;
    return 0;
}

void LookupThreads::Serve(std::function<void()> work) {
    while (work) {
        work();
        work = NextOrEnd();
    }
}

// The next work waiting for this thread; none, with the thread counted out, when nothing waits.
std::function<void()> LookupThreads::NextOrEnd() {
    const std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
        --threads_;
        return nullptr;
    }
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

} // namespace platform
