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
    epoll_event events[kEventsPerPass];
    int count;
    do {
        count = epoll_wait(epollFd_, events, kEventsPerPass, 0);
    } while (count < 0 && errno == EINTR);

    for (int i = 0; i < count; ++i) {
        const int fd = int(std::uint32_t(events[i].data.u64));
        const std::uint32_t generation = std::uint32_t(events[i].data.u64 >> 32);
        // An earlier handler of this pass may have closed this socket, or a nested pass may
        // have closed it and opened another on the same descriptor.
        const auto found = registrations_.find(fd);
        if (found == registrations_.end() || found->second.generation != generation)
            continue;
        found->second.watcher->Ready(events[i].events);
    }
}

} // namespace platform
