#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>

struct inet_diag_msg;

namespace bench {

// Reads a TCP listener on this host through the kernel's socket diagnostics: its accept queue
// (what `ss -lt` shows as Recv-Q / Send-Q), so that a client can pace its connects to a listener
// that it does not own and never overflow that listener's queue; and the connections that got
// through it, so that a client can tell whether the listener holds its connection at all.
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
    // The peer ports of the listener's established connections on loopback, accepted or waiting in
    // its queue; nullopt when the query failed.
    std::optional<std::unordered_set<std::uint16_t>> TakenPeerPorts();

private:
    bool SendRequest(int family, std::uint32_t states);
    // Hands each socket of the reply to visit; false when the query failed.
    template <typename Visit> bool ReadReply(Visit visit);

    std::uint16_t port_;
    int fd_ = -1;
};

} // namespace bench
