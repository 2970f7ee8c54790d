#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Threads for host lookups, which block for as long as the resolver takes; a resolver may hang.
// Each lookup gets a thread of its own, so that a new one never waits behind lookups given up
// while the resolver still holds them. The bound is on all threads, hanging ones among them: a
// resolver that hangs for ever costs at most kMaxThreads threads, and lookups past that wait in
// turn until a thread comes back. A thread that comes back takes the next lookup waiting, and
// ends when there is none, so threads last no longer than their lookups.
class LookupThreads {
public:
    static constexpr int kMaxThreads = 64;

    static LookupThreads& Instance();

    // Runs work on a lookup thread, now or once one comes back. 0, or the system's error number
    // when a thread is due but none can be started; the work then never runs.
    int Start(std::function<void()> work);

private:
    LookupThreads() = default;

    void Serve(std::function<void()> work);
    std::function<void()> NextOrEnd();

    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    int threads_ = 0;
};

} // namespace platform
