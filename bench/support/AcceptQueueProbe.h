#pragma once

#include <cstdint>

namespace bench {

// Reads the accept queue of a TCP listener on this host through the kernel's socket diagnostics
// (what `ss -lt` shows as Recv-Q / Send-Q), so that a client can pace its connects to a listener
// that it does not own and never overflow that listener's queue.
class AcceptQueueProbe {
public:
    struct Reading {
        bool found = false;
        unsigned queued = 0; // connections completed and not yet accepted
        unsigned limit = 0;  // the queue length the listener asked for
    };

    explicit AcceptQueueProbe(std::uint16_t port);
    ~AcceptQueueProbe();
    AcceptQueueProbe(const AcceptQueueProbe&) = delete;
    AcceptQueueProbe& operator=(const AcceptQueueProbe&) = delete;

    bool Usable() const { return fd_ >= 0; }
    // One round trip to the kernel. found is false when no listener has the port or the query failed.
    Reading Read();

private:
    bool SendRequest(int family);
    Reading ReadReply();

    std::uint16_t port_;
    int fd_ = -1;
};

} // namespace bench
