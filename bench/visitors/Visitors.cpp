/*
 * Drives many short TCP visits to a loopback port through one edge-triggered epoll set. A vector
 * of slots holds the visits under way. Each visit goes from Connecting to AwaitingClose to Gone,
 * and a slot that reaches Gone is restarted with the next visitor number. The epoll data of each
 * socket is the address of its slot, so the vector is sized once and never grows. The counts of
 * visits that left and that failed, with the first failure text, make up the one answer line that
 * Run prints.
 */
#include "Visitors.h"

#include "Clock.h"
#include "Payload.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// At most this many events are taken per epoll_wait call.
constexpr int kEventBatch = 256;
// How long one wait for events lasts, so that the deadline is looked at now and then.
constexpr int kWaitSliceMs = 100;

} // namespace

Visitors::Visitors(const Options& options)
    : options_(options)
    , epollFd_(epoll_create1(EPOLL_CLOEXEC))
    , slots_(std::size_t(options.atOnce)) {
    if (epollFd_ < 0)
        throw std::runtime_error(std::string("epoll_create1: ") + std::strerror(errno));
}

Visitors::~Visitors() {
    for (Visit& visit : slots_)
        if (visit.fd >= 0)
            ::close(visit.fd);
    ::close(epollFd_);
}

int Visitors::Run() {
    const std::int64_t start = testkit::NowNs();
    // For example, the default timeoutMs of 120000 puts the deadline 1.2e11 ns after start.
    const std::int64_t deadline = start + std::int64_t(options_.timeoutMs) * 1000000;
    // Fills up to atOnce slots. When visitors is below atOnce, the remaining slots stay Idle.
    for (Visit& visit : slots_)
        if (started_ < options_.visitors)
            Start(visit, started_++);
    epoll_event events[kEventBatch];
    // The loop ends when every visitor has left or failed, or when the deadline passes. Visits
    // still open then are counted neither way, and the destructor closes them.
    while (left_ + failed_ < options_.visitors && testkit::NowNs() < deadline) {
        const int count = epoll_wait(epollFd_, events, kEventBatch, kWaitSliceMs);
        // On EINTR count is -1, so the inner loop does nothing and the wait is repeated.
        if (count < 0 && errno != EINTR)
            throw std::runtime_error(std::string("epoll_wait: ") + std::strerror(errno));
        for (int i = 0; i < count; ++i) {
            Visit& visit = *static_cast<Visit*>(events[i].data.ptr);
            Handle(visit, events[i].events);
            // A slot whose visitor has gone takes the next one.
            if (visit.stage == Stage::Gone && started_ < options_.visitors)
                Start(visit, started_++);
        }
    }
    std::ostringstream answer;
    // The status is the first failure text if there was one. Otherwise it is "ok" when every
    // visitor left, or "timeout" when the deadline cut the loop short.
    answer << "visited " << left_ << ' ' << failed_ << ' ' << start << ' ' << testkit::NowNs() << ' '
           << (firstFailure_.empty() ? (left_ == options_.visitors ? "ok" : "timeout") : firstFailure_);
    std::puts(answer.str().c_str());
    std::fflush(stdout);
    return 0;
}

bool Visitors::Start(Visit& visit, int number) {
    // Assigning a whole new Visit resets the number and the stage. Any earlier descriptor in the
    // slot was already closed by End.
    visit =
        Visit{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0), number, Stage::Connecting};
    if (visit.fd < 0) {
        End(visit, "socket");
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.port);
    epoll_event event{};
    // EPOLLOUT shows that the connect has finished. EPOLLIN and EPOLLRDHUP show the server's data
    // or close. Edge-triggered, each readiness is reported once per change.
    event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.ptr = &visit;
    // A non-blocking connect normally returns EINPROGRESS. If it succeeds at once, the socket is
    // already writable when added, so epoll still reports EPOLLOUT.
    if ((::connect(visit.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
         errno != EINPROGRESS) ||
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, visit.fd, &event) != 0) {
        End(visit, "connect");
        return false;
    }
    return true;
}

void Visitors::Handle(Visit& visit, std::uint32_t events) {
    // Both stages are tested in order, so one event carrying EPOLLOUT and EPOLLIN can send the
    // line and then read in the same call.
    if (visit.stage == Stage::Connecting && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
        SendLine(visit);
    if (visit.stage == Stage::AwaitingClose && (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)))
        AwaitClose(visit);
}

// The line, then the end of what this visitor sends: the server sees the line and the close.
void Visitors::SendLine(Visit& visit) {
    int code = 0;
    socklen_t length = sizeof code;
    // SO_ERROR holds the outcome of the non-blocking connect; nonzero means the connect failed.
    if (getsockopt(visit.fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0 || code != 0) {
        End(visit, "connect");
        return;
    }
    const std::string line = Payload::Line(visit.number, 0, options_.lineBytes);
    // A partial send is treated as a failure and not retried.
    if (::send(visit.fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()) ||
        ::shutdown(visit.fd, SHUT_WR) != 0) {
        End(visit, "send");
        return;
    }
    visit.stage = Stage::AwaitingClose;
}

// Edge-triggered: reads until the server's close shows, or until there is nothing more yet.
void Visitors::AwaitClose(Visit& visit) {
    char buffer[4096];
    for (;;) {
        // Received data is thrown away; only the end of the stream matters.
        const ssize_t received = ::recv(visit.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received > 0 || (received < 0 && errno == EINTR))
            continue;
        // Zero means the server closed, which is a normal leave. EAGAIN means waiting for the next
        // edge, with the visit left as it is.
        if (received == 0)
            End(visit, nullptr);
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            End(visit, "recv");
        return;
    }
}

void Visitors::End(Visit& visit, const char* failure) {
    if (visit.fd >= 0)
        ::close(visit.fd); // closing takes it out of the epoll set
    visit.fd = -1;
    visit.stage = Stage::Gone;
    // A null failure marks a visit that completed normally.
    if (failure == nullptr) {
        ++left_;
        return;
    }
    ++failed_;
    // Only the first failure is kept, as the step name, a colon and the errno text, for example
    // "connect:" followed by the system's message.
    if (firstFailure_.empty())
        firstFailure_ = std::string(failure) + ':' + std::strerror(errno);
}

} // namespace bench
