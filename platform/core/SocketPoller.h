#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace platform {

// What the poller calls when a registered descriptor is ready. Ready() must not throw: it runs
// straight from the event loop.
class ReadinessWatcher {
public:
    virtual void Ready(std::uint32_t epollEvents) = 0;

protected:
    ~ReadinessWatcher() = default;
};

// All sockets of the process share one epoll instance, and the Qt event loop watches only that
// descriptor. Qt's own dispatcher polls every notifier on every pass, so one notifier per socket
// would make each event cost as much as the number of open connections.
// Everything runs on the GUI thread. Dispatch is re-entrant: a handler may open a modal box whose
// nested event loop dispatches again, and may add or remove any registration.
// Reading is fair: each ready socket is served once per pass of the event loop, a pass ends once
// its sockets have read kReceivedPerPass bytes, and the sockets it left go first on the next pass.
class SocketPoller : public QObject {
    Q_OBJECT
public:
    static SocketPoller& Instance();

    void Add(int fd, ReadinessWatcher* watcher, std::uint32_t events);
    void Modify(int fd, std::uint32_t events);
    void Remove(int fd);

    // Called by every receive call: the bytes it took count against this pass.
    void CountReceived(std::size_t bytes) { receivedThisPass_ += bytes; }
    // The passes begun so far, nested ones included; readable from any thread, so that a test can
    // tell in which pass bytes arrived and in which they were read.
    std::uint64_t Passes() const { return passes_.load(std::memory_order_relaxed); }

private:
    SocketPoller();
    ~SocketPoller() override;

    struct ReadyEvent {
        int fd;
        std::uint32_t generation;
        std::uint32_t events;
    };

    void Dispatch();
    std::vector<ReadyEvent> TakeReady();
    void Deliver(const ReadyEvent& event);

    struct Registration {
        ReadinessWatcher* watcher;
        std::uint32_t generation;
    };

    int epollFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::uint32_t nextGeneration_ = 1;
    // Keyed by descriptor; the generation tells a stale event of a reused descriptor apart.
    std::unordered_map<int, Registration> registrations_;
    // Ready on an earlier pass and not served there because the pass had read its fill.
    std::vector<ReadyEvent> waiting_;
    std::size_t receivedThisPass_ = 0;
    std::atomic<std::uint64_t> passes_ = 0;
};

} // namespace platform
