/*
 * Runs a one-thread epoll loop that listens on a port the kernel chooses, counts the bytes its
 * connections send, and takes line commands on standard input, answering each on standard output.
 * The constructor registers the listener and standard input before Run prints the port. Run hands
 * each ready descriptor to accepting, command parsing, flood sending or a single read, then checks
 * the expect and send-when targets after each batch. AcceptAll and ReadOnce keep open_ and
 * connections_ in step, and flood_ ties one connection to a buffer whose progress SendFlood
 * advances across EPOLLOUT wakeups.
 */
#include "BareReader.h"

#include "Clock.h"
#include "Payload.h"
#include "TServerSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// The same bound as the real server on the most one read takes.
constexpr std::size_t kReadChunk = 256 * 1024;
// Registrations are level-triggered, so descriptors beyond this many per wait stay ready for the
// next epoll_wait.
constexpr int kEventBatch = 1024;

// Reads errno when it throws, so it must follow the failing call directly.
[[noreturn]] void Fail(const char* api) {
    throw std::runtime_error(std::string(api) + ": " + std::strerror(errno));
}

void Answer(const std::string& line) {
    // The flush lets a driver reading through a pipe see each answer at once instead of when the
    // buffer fills.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

BareReader::BareReader()
    : epollFd_(epoll_create1(EPOLL_CLOEXEC)) {
    if (epollFd_ < 0)
        Fail("epoll_create1");
    // Order matters: the epoll set must exist before Listen and Watch register on it, and Listen
    // sets port_ for Run's first answer.
    Listen();
    Watch(STDIN_FILENO);
}

BareReader::~BareReader() {
    if (listenFd_ >= 0)
        ::close(listenFd_);
    ::close(epollFd_);
}

void BareReader::Listen() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        Fail("socket");
    // Zero-initialised, so sin_port is 0, bind lets the kernel pick a free port, and getsockname
    // reads it back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("bind");
    if (listen(listenFd_, platform::TServerSocket::ListenQueue()) != 0) // the real server's queue
        Fail("listen");
    socklen_t length = sizeof address;
    if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("getsockname");
    // sin_port is in network byte order, so ntohs turns it into the port the driver connects to.
    port_ = ntohs(address.sin_port);
    Watch(listenFd_);
}

void BareReader::Watch(int fd) {
    epoll_event event{};
    // Input only; StartFlood and SendFlood switch the flood connection between EPOLLIN and
    // EPOLLIN|EPOLLOUT with EPOLL_CTL_MOD.
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0)
        Fail("epoll_ctl");
}

int BareReader::Run() {
    Answer("port " + std::to_string(port_));
    epoll_event events[kEventBatch];
    for (;;) {
        const int count = epoll_wait(epollFd_, events, kEventBatch, -1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail("epoll_wait");
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            // The order of tests matters: a wakeup on the flood connection without EPOLLOUT falls
            // through to ReadOnce, so a peer closing mid-flood is still seen, and standard input
            // never reaches ReadOnce.
            if (fd == listenFd_)
                AcceptAll();
            else if (fd == STDIN_FILENO && !ReadCommands())
                return 0;
            else if (fd == flood_.fd && (events[i].events & EPOLLOUT) != 0)
                SendFlood();
            else if (fd != STDIN_FILENO)
                ReadOnce(fd);
        }
        // The checks run once per batch, so a done time can trail the last byte by the rest of
        // that batch's work.
        CheckExpected();
        CheckBroadcast();
    }
}

void BareReader::AcceptAll() {
    for (;;) {
        // Loops until accept fails, because one readiness on the listener may stand for several
        // queued connections.
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd < 0)
            return; // EAGAIN, or a connection that went away before it was taken
        Watch(fd);
        // connections_ and open_ change only together here and in ReadOnce, so the count always
        // equals the set's size.
        ++connections_;
        open_.insert(fd);
    }
}

// One read per readiness, as the real server does, so that every connection gets its turn.
void BareReader::ReadOnce(int fd) {
    // Static, so the 256 KiB buffer lives off the stack and is shared by every call; its contents
    // are never looked at.
    static char buffer[kReadChunk];
    ssize_t received;
    do
        received = ::recv(fd, buffer, sizeof buffer, 0);
    while (received < 0 && errno == EINTR);
    if (received > 0) {
        bytes_ += std::uint64_t(received);
        return;
    }
    // A spurious wakeup leaves the connection open.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // A zero read (peer closed) or a hard error ends the connection; a flood on it is reported
    // with what was sent so far and then cleared.
    if (fd == flood_.fd) {
        Answer("flooded " + std::to_string(flood_.sent) + " " + std::to_string(testkit::NowNs()));
        flood_ = {};
    }
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr); // closing removes it anyway
    ::close(fd);
    --connections_;
    open_.erase(fd);
}

bool BareReader::ReadCommands() {
    char chunk[512];
    const ssize_t received = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // End of input returns false and ends Run as quit does; only an interrupted read keeps the
    // loop going.
    if (received <= 0)
        return received < 0 && errno == EINTR;
    input_.append(chunk, std::size_t(received));
    // Each complete line is cut from the front before it is served, so "count\nexp" serves count
    // and keeps "exp" for the next read.
    for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
        const std::string command = input_.substr(0, end);
        input_.erase(0, end + 1);
        if (!Serve(command))
            return false;
    }
    return true;
}

bool BareReader::Serve(const std::string& command) {
    unsigned long long value = 0;
    int count = 0;
    if (command == "quit")
        return false;
    if (command == "count")
        Answer("count " + std::to_string(bytes_) + " " + std::to_string(connections_));
    else if (std::sscanf(command.c_str(), "expect %llu", &value) == 1)
        expected_ = value;
    else if (std::sscanf(command.c_str(), "send-when %d %llu", &count, &value) == 2)
        broadcast_ = {count, std::size_t(value)};
    else if (unsigned long long lineBytes = 0;
             std::sscanf(command.c_str(), "flood %llu %llu", &value, &lineBytes) == 2 && lineBytes > 0)
        StartFlood(std::size_t(value), std::size_t(lineBytes));
    else
        Answer("error unknown-command");
    return true;
}

// The floor of a broadcast: one send call per connection, as soon as enough are open.
void BareReader::CheckBroadcast() {
    // A zero target means no broadcast is pending; "send-when 3 80" fires at the end of the first
    // batch that leaves three or more connections open.
    if (broadcast_.connections == 0 || connections_ < broadcast_.connections)
        return;
    const std::string line(broadcast_.bytes, 'b');
    for (const int fd : open_)
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Cleared, so each send-when fires once.
    broadcast_ = {};
}

// The floor of a sender: a non-blocking socket written whenever the system takes more.
void BareReader::StartFlood(std::size_t bytes, std::size_t lineBytes) {
    // open_ is unordered, so "first" is whichever descriptor its iteration yields first.
    if (open_.empty()) {
        Answer("error no-connection");
        return;
    }
    // The whole payload is built before the flooding answer, so the start time that answer carries
    // leaves out the building.
    flood_ = {*open_.begin(), Payload::Lines(0, bytes, lineBytes), 0};
    Answer("flooding " + std::to_string(testkit::NowNs())); // the bytes are made: the clock may start
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT;
    event.data.fd = flood_.fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, flood_.fd, &event) != 0)
        Fail("epoll_ctl");
    // Sends at once rather than waiting for the first EPOLLOUT.
    SendFlood();
}

void BareReader::SendFlood() {
    // Each partial send advances sent, so the next EPOLLOUT resumes exactly where the full socket
    // buffer stopped this loop.
    while (flood_.sent < flood_.bytes.size()) {
        const ssize_t sent = ::send(flood_.fd, flood_.bytes.data() + flood_.sent,
                                    flood_.bytes.size() - flood_.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the next EPOLLOUT goes on
        if (sent < 0)
            break; // the peer went away: what it took is what it gets
        flood_.sent += std::size_t(sent);
    }
    // Reached once every byte is taken or a send fails; dropping EPOLLOUT stops a writable socket
    // from waking the loop.
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = flood_.fd;
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, flood_.fd, &event); // fails only if it closed meanwhile
    Answer("flooded " + std::to_string(flood_.sent) + " " + std::to_string(testkit::NowNs()));
    // Resets fd to -1, so Run's flood test matches no connection.
    flood_ = {};
}

void BareReader::CheckExpected() {
    // Zero means nothing is expected; after "expect 5000", the first batch ending with 5000 or
    // more bytes answers done with the total, which may exceed 5000.
    if (expected_ == 0 || bytes_ < expected_)
        return;
    Answer("done " + std::to_string(bytes_) + " " + std::to_string(testkit::NowNs()));
    expected_ = 0;
}

} // namespace bench
