#include "SocketPoller.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/epoll.h>
#include <unistd.h>

namespace platform {

namespace {

// Events taken per pass of the event loop, so that network traffic cannot starve user input.
constexpr int kEventsPerPass = 256;
// Bytes read per pass of the event loop, at most (plus the last read's own, which may pass it).
// A pass's text goes to the log before the window can paint or take input, so this bounds the
// stall that many flooding peers together can cause; each of them gets kReadChunk of a pass.
constexpr std::size_t kReceivedPerPass = 4 * 1024 * 1024;

std::uint64_t Pack(int fd, std::uint32_t generation) {
    return (std::uint64_t(generation) << 32) | std::uint32_t(fd);
}

void Control(int epollFd, int op, int fd, std::uint32_t events, std::uint64_t data) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = data;
    if (epoll_ctl(epollFd, op, fd, &event) != 0)
        throw std::runtime_error(std::string("epoll_ctl: ") + std::strerror(errno));
}

} // namespace

SocketPoller& SocketPoller::Instance() {
    static SocketPoller* poller = new SocketPoller; // lives as long as the process
    return *poller;
}

SocketPoller::SocketPoller() {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0)
        throw std::runtime_error(std::string("epoll_create1: ") + std::strerror(errno));
    notifier_ = new QSocketNotifier(epollFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SocketPoller::Dispatch);
}

SocketPoller::~SocketPoller() {
    ::close(epollFd_);
}

void SocketPoller::Add(int fd, ReadinessWatcher* watcher, std::uint32_t events) {
    const std::uint32_t generation = nextGeneration_++;
    Control(epollFd_, EPOLL_CTL_ADD, fd, events, Pack(fd, generation));
    registrations_[fd] = Registration{watcher, generation};
}

void SocketPoller::Modify(int fd, std::uint32_t events) {
    const auto found = registrations_.find(fd);
    if (found == registrations_.end())
        return;
    Control(epollFd_, EPOLL_CTL_MOD, fd, events, Pack(fd, found->second.generation));
}

void SocketPoller::Remove(int fd) {
    if (registrations_.erase(fd) == 0)
        return;
    // Failure is harmless here: closing the descriptor removes it from the set anyway.
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void SocketPoller::Dispatch() {
    passes_.fetch_add(1, std::memory_order_relaxed);
    const std::vector<ReadyEvent> ready = TakeReady();
    receivedThisPass_ = 0;
    for (auto next = ready.begin(); next != ready.end(); ++next) {
        if (receivedThisPass_ >= kReceivedPerPass) {
            // Still ready, so epoll wakes the loop again: the rest go first then.
            waiting_.insert(waiting_.end(), next, ready.end());
            return;
        }
        Deliver(*next);
    }
}

// The events left over from the last pass, then the ones epoll reports now, each socket once.
// Epoll alone would not do: it reports the sockets of a pass again in the same order, so those
// that a full pass left out would be left out again and again.
std::vector<SocketPoller::ReadyEvent> SocketPoller::TakeReady() {
    std::vector<ReadyEvent> ready = std::move(waiting_);
    waiting_.clear();
    epoll_event events[kEventsPerPass];
    int count;
    do {
        count = epoll_wait(epollFd_, events, kEventsPerPass, 0);
    } while (count < 0 && errno == EINTR);

    const auto unpack = [&](int i) {
        return ReadyEvent{int(std::uint32_t(events[i].data.u64)), std::uint32_t(events[i].data.u64 >> 32),
                          events[i].events};
    };
    if (ready.empty()) { // the usual case: nothing left over
        for (int i = 0; i < count; ++i)
            ready.push_back(unpack(i));
        return ready;
    }
    std::unordered_map<int, std::size_t> position;
    for (std::size_t i = 0; i < ready.size(); ++i)
        position.emplace(ready[i].fd, i);
    for (int i = 0; i < count; ++i) {
        const ReadyEvent event = unpack(i);
        const auto [found, added] = position.emplace(event.fd, ready.size());
        if (added)
            ready.push_back(event);
        else
            ready[found->second] = event; // the newer report of the same socket
    }
    return ready;
}

void SocketPoller::Deliver(const ReadyEvent& event) {
    // An earlier handler of this pass may have closed this socket, or a nested pass may have
    // closed it and opened another on the same descriptor.
    const auto found = registrations_.find(event.fd);
    if (found == registrations_.end() || found->second.generation != event.generation)
        return;
    found->second.watcher->Ready(event.events);
}

} // namespace platform
