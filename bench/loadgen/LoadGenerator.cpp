#include "LoadGenerator.h"

#include "AcceptQueueProbe.h"
#include "Clock.h"
#include "Payload.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr int kEventBatch = 1024;
// Sends of the bulk modes: large, as a program sending as fast as it can would make them.
constexpr std::size_t kBulkSlice = 64 * 1024;
// How long the pacer rests when the server's accept queue is full.
constexpr long kQueueFullRestNs = 20000;
// A client found without a connection on the server's side is looked for again this much later,
// so that a handshake whose last packet the server has not yet processed is not counted.
constexpr long kUnacceptedSettleNs = 200 * 1000000L;

void Answer(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Rest(long nanoseconds) {
    timespec rest{nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

} // namespace

LoadGenerator::LoadGenerator(const Options& options)
    : options_(options)
    , epollFd_(epoll_create1(EPOLL_CLOEXEC))
    , probe_(std::make_unique<AcceptQueueProbe>(options.port))
    , peers_(std::size_t(options.clients)) {
    if (epollFd_ < 0)
        throw std::runtime_error(std::string("epoll_create1: ") + std::strerror(errno));
    if (!probe_->Usable())
        throw std::runtime_error(std::string("socket diagnostics: ") + std::strerror(errno));
}

LoadGenerator::~LoadGenerator() {
    for (Peer& peer : peers_)
        if (peer.fd >= 0)
            ::close(peer.fd);
    ::close(epollFd_);
}

int LoadGenerator::Run() {
    const std::int64_t start = testkit::NowNs();
    if (options_.atOnce)
        ConnectAllAtOnce();
    else
        ConnectAll();
    const std::int64_t end = testkit::NowNs();
    std::ostringstream ready;
    ready << "ready " << connected_ << ' ' << failed_ << ' ' << start << ' ' << end << ' '
          << (firstFailure_.empty() ? "ok" : firstFailure_) << ' ' << CountUnaccepted();
    Answer(ready.str());
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "quit")
            break;
        Serve(command);
    }
    return 0;
}

// Connects every client, keeping the completed-but-not-accepted connections plus the handshakes in
// flight below the listener's own queue length. Stops at the first refusal: the listener is gone.
void LoadGenerator::ConnectAll() {
    std::size_t next = 0;
    const std::int64_t start = testkit::NowNs();
    while ((next < peers_.size() || inflight_ > 0) && failed_ == 0 && !PastDeadline(start)) {
        int room = next < peers_.size() ? RoomInQueue() : 0;
        if (room < 0)
            break;
        for (; room > 0 && next < peers_.size(); --room)
            if (!StartConnect(peers_[next++]))
                break;
        if (WaitEvents(0) == 0 && room == 0)
            Rest(kQueueFullRestNs);
    }
    if (PastDeadline(start) && firstFailure_.empty())
        firstFailure_ = "timeout";
}

int LoadGenerator::RoomInQueue() {
    const AcceptQueueProbe::Reading reading = probe_->Read();
    if (!reading.found) {
        ++failed_;
        firstFailure_ = "no-listener";
        return -1;
    }
    // Handshakes that completed before this client saw them are counted twice, queued and in
    // flight, so the sum may pass the limit for a moment: that is no room, not a failure.
    return std::max(0, int(reading.limit) - int(reading.queued) - inflight_);
}

// Every connect started before any is waited for, as a room of people starting their clients
// together makes them: a listener whose queue is too short drops handshakes.
void LoadGenerator::ConnectAllAtOnce() {
    const std::int64_t start = testkit::NowNs();
    for (Peer& peer : peers_)
        if (!StartConnect(peer))
            break;
    while (inflight_ > 0 && !PastDeadline(start))
        WaitEvents(100);
    if (PastDeadline(start) && firstFailure_.empty())
        firstFailure_ = "timeout";
}

// The clients that believe they are connected while the server holds no connection of theirs,
// neither accepted nor in its queue: a listener whose queue was full dropped the last packet of
// their handshake. -1 when the kernel could not be asked.
int LoadGenerator::CountUnaccepted() {
    const auto missing = Unaccepted();
    if (!missing || missing->empty())
        return missing ? 0 : -1;
    Rest(kUnacceptedSettleNs);
    const auto stillMissing = Unaccepted();
    if (!stillMissing)
        return -1;
    int count = 0;
    for (const std::uint16_t port : *stillMissing)
        count += int(missing->count(port));
    return count;
}

// The local ports of the connected clients the server holds no connection of; nullopt when the
// kernel could not be asked.
std::optional<std::unordered_set<std::uint16_t>> LoadGenerator::Unaccepted() {
    const auto taken = probe_->TakenPeerPorts();
    if (!taken)
        return std::nullopt;
    std::unordered_set<std::uint16_t> missing;
    for (const Peer& peer : peers_)
        if (peer.fd >= 0 && !peer.connecting && !peer.closed && taken->count(peer.localPort) == 0)
            missing.insert(peer.localPort);
    return missing;
}

bool LoadGenerator::StartConnect(Peer& peer) {
    peer.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (peer.fd < 0) {
        ++failed_;
        firstFailure_ = std::string("socket:") + std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.port);
    if (::connect(peer.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ++failed_;
        firstFailure_ = std::string("connect:") + std::strerror(errno);
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.ptr = &peer;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, peer.fd, &event) != 0) {
        ++failed_;
        firstFailure_ = std::string("epoll_ctl:") + std::strerror(errno);
        return false;
    }
    peer.connecting = true;
    ++inflight_;
    return true;
}

void LoadGenerator::FinishConnect(Peer& peer) {
    int code = 0;
    socklen_t length = sizeof code;
    if (getsockopt(peer.fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0)
        code = errno;
    peer.connecting = false;
    --inflight_;
    if (code == 0) {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        if (getsockname(peer.fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
            peer.localPort = ntohs(local.sin_port);
        ++connected_;
        return;
    }
    peer.closed = true;
    ++failed_;
    if (firstFailure_.empty())
        firstFailure_ = std::string("connect:") + std::strerror(code);
}

void LoadGenerator::Serve(const std::string& command) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    std::uint64_t first = 0, second = 0, third = 0;
    words >> first >> second >> third;
    if (verb == "send")
        SendLines(int(first), std::size_t(second), 1);
    else if (verb == "burst" && third > 0)
        SendLines(int(first), std::size_t(second), std::size_t(third));
    else if (verb == "bulk")
        SendOne(Payload::Lines(0, std::size_t(first), std::size_t(second)), kBulkSlice);
    else if (verb == "blob")
        SendOne(Payload::Blob(std::size_t(first)), kBulkSlice);
    else if (verb == "expect")
        Expect(first);
    else if (verb == "alive")
        ReportAlive();
    else
        Answer("error unknown-command");
}

void LoadGenerator::SendLines(int lines, std::size_t size, std::size_t perSend) {
    for (std::size_t client = 0; client < peers_.size(); ++client) {
        Peer& peer = peers_[client];
        peer.out.clear();
        peer.outSent = 0;
        peer.slice = size * perSend;
        for (int index = 0; index < lines; ++index)
            peer.out += Payload::Line(options_.firstClient + int(client), index, size);
    }
    Pump();
}

void LoadGenerator::SendOne(std::string data, std::size_t slice) {
    for (Peer& peer : peers_)
        peer.out.clear();
    Peer& sender = peers_.front();
    sender.out = std::move(data);
    sender.outSent = 0;
    sender.slice = slice;
    Pump();
}

// Offers one slice per client in turn until every stream is sent, then waits until the server's
// side of loopback holds every byte, and reports the bytes and the times.
void LoadGenerator::Pump() {
    std::uint64_t total = 0;
    for (const Peer& peer : peers_)
        total += peer.closed ? 0 : peer.out.size();
    const std::int64_t start = testkit::NowNs();
    bool pending = true;
    while (pending && !PastDeadline(start)) {
        pending = false;
        bool progress = false;
        for (Peer& peer : peers_) {
            if (peer.closed || peer.outSent >= peer.out.size())
                continue;
            pending = true;
            progress |= !peer.blocked && SendSlice(peer);
        }
        WaitEvents(progress || !pending ? 0 : 100);
    }
    const std::int64_t handedOver = testkit::NowNs();
    const bool drained = Drained();
    std::ostringstream answer;
    answer << (pending || !drained ? "timeout " : "sent ") << total << ' ' << start << ' ' << handedOver
           << ' ' << testkit::NowNs();
    Answer(answer.str());
}

bool LoadGenerator::SendSlice(Peer& peer) {
    const std::size_t inSlice = peer.slice - peer.outSent % peer.slice;
    const std::size_t count = std::min(inSlice, peer.out.size() - peer.outSent);
    for (;;) {
        const ssize_t sent =
            ::send(peer.fd, peer.out.data() + peer.outSent, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            peer.outSent += std::size_t(sent);
            return true;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            peer.blocked = true;
        else
            peer.closed = true;
        return false;
    }
}

// True once every byte sent has left this side: the receiving socket holds it.
bool LoadGenerator::Drained() {
    const std::int64_t start = testkit::NowNs();
    while (!PastDeadline(start)) {
        bool empty = true;
        for (const Peer& peer : peers_) {
            int unsent = 0;
            if (!peer.closed && !peer.out.empty() && ioctl(peer.fd, SIOCOUTQ, &unsent) == 0 && unsent > 0) {
                empty = false;
                break;
            }
        }
        if (empty)
            return true;
        WaitEvents(1);
    }
    return false;
}

void LoadGenerator::Expect(std::uint64_t perClient) {
    const std::int64_t start = testkit::NowNs();
    // A client closed short of the count will never get there: stop waiting for it.
    auto settled = [&](bool countClosed) {
        int count = 0;
        for (const Peer& peer : peers_)
            count += peer.received >= perClient || (countClosed && peer.closed && !peer.connecting);
        return count;
    };
    while (settled(true) < connected_ && !PastDeadline(start))
        WaitEvents(100);
    const int done = settled(false);
    std::uint64_t total = 0;
    for (const Peer& peer : peers_)
        total += peer.received;
    std::ostringstream answer;
    answer << (done >= connected_ ? "received " : "timeout ") << done << ' ' << connected_ << ' ' << total
           << ' ' << testkit::NowNs();
    Answer(answer.str());
}

void LoadGenerator::ReportAlive() {
    WaitEvents(0);
    int alive = 0;
    for (Peer& peer : peers_) {
        if (peer.fd < 0 || peer.closed)
            continue;
        char probe;
        const ssize_t peeked = ::recv(peer.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        alive += peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
    Answer("alive " + std::to_string(alive));
}

int LoadGenerator::WaitEvents(int timeoutMs) {
    epoll_event events[kEventBatch];
    int count = -1;
    while (count < 0) {
        count = epoll_wait(epollFd_, events, kEventBatch, timeoutMs);
        if (count < 0 && errno != EINTR)
            throw std::runtime_error(std::string("epoll_wait: ") + std::strerror(errno));
    }
    for (int i = 0; i < count; ++i)
        HandleEvent(*static_cast<Peer*>(events[i].data.ptr), events[i].events);
    return count;
}

void LoadGenerator::HandleEvent(Peer& peer, std::uint32_t events) {
    if (peer.connecting) {
        FinishConnect(peer);
        if (peer.closed)
            return;
    }
    if (events & EPOLLOUT)
        peer.blocked = false;
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        ReadAll(peer);
}

// Edge-triggered: read until the socket has nothing more.
void LoadGenerator::ReadAll(Peer& peer) {
    static char scratch[256 * 1024];
    for (;;) {
        const ssize_t received = ::recv(peer.fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (received > 0) {
            peer.received += std::uint64_t(received);
            continue;
        }
        if (received < 0 && errno == EINTR)
            continue;
        if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            peer.closed = true;
        return;
    }
}

bool LoadGenerator::PastDeadline(std::int64_t startNs) const {
    return testkit::NowNs() - startNs > std::int64_t(options_.timeoutMs) * 1000000;
}

} // namespace bench
