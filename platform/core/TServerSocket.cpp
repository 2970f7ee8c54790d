#include "TServerSocket.h"

#include "ESocketError.h"
#include "HandlerGuard.h"
#include "SocketAddress.h"
#include "SocketDescriptor.h"
#include "TCustomWinSocket.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Connections taken per notification; the rest wait for the next pass of the event loop.
constexpr int kAcceptsPerPass = 64;
// How long accepting rests when the process has no descriptor to spare; a closed connection
// resumes it sooner.
constexpr int kAcceptRetryMs = 50;

bool OutOfDescriptors(int code) {
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

// Where the system keeps the longest accept queue it grants; a longer request is cut to it.
constexpr const char* kQueueLimitFile = "/proc/sys/net/core/somaxconn";

// A restarted server can listen on the same port at once.
void AllowAddressReuse(const SocketDescriptor& socket) {
    const int yes = 1;
    if (setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0)
        throw ESocketError::CallFailed(errno, "setsockopt");
}

// Systems differ in whether an IPv6 listener also takes IPv4 connections; ours always does.
void AcceptIPv4Too(const SocketDescriptor& socket) {
    const int no = 0;
    if (setsockopt(socket.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no) != 0)
        throw ESocketError::CallFailed(errno, "setsockopt");
}

} // namespace

// A short queue (the old platform's 5) overflows when a room of clients connects at once: the
// system then drops the last step of their handshakes, and each of them believes it is connected
// while the server never accepts it.
int TServerSocket::ListenQueue() {
    std::ifstream limitFile(kQueueLimitFile);
    int limit = 0;
    if (limitFile >> limit && limit > 0)
        return limit;
    return SOMAXCONN;
}

TServerSocket::TServerSocket(QObject* parent)
    : QObject(parent)
    , resumeTimer_(new QTimer(this)) {
    resumeTimer_->setSingleShot(true);
    resumeTimer_->setInterval(kAcceptRetryMs);
    connect(resumeTimer_, &QTimer::timeout, this, &TServerSocket::ResumeAccepting);
}

TServerSocket::~TServerSocket() {
    Close();
}

void TServerSocket::SetActive(bool active) {
    if (active == Active())
        return;
    if (active)
        Open();
    else
        Close();
}

void TServerSocket::SetPort(int port) {
    if (port == port_)
        return;
    if (Active())
        throw ESocketError::ActiveChange();
    port_ = port;
}

void TServerSocket::Open() {
    // One listener on the IPv6 wildcard takes both families; a system without IPv6 gets the
    // IPv4 wildcard instead.
    SocketDescriptor listener = BoundToWildcard(AF_INET6);
    if (!listener.IsOpen())
        listener = BoundToWildcard(AF_INET);
    if (!listener.IsOpen())
        throw ESocketError::CannotCreate();
    if (listen(listener.Get(), ListenQueue()) != 0)
        throw ESocketError::CallFailed(errno, "listen");
    const SocketAddress bound = SocketAddress::LocalOf(listener.Get());
    if (bound.IsEmpty())
        throw ESocketError::CallFailed(errno, "getsockname");
    SocketPoller::Instance().Add(listener.Get(), this, EPOLLIN);
    listener_ = std::move(listener);
    localPort_ = bound.Port();
    acceptPaused_ = false;
}

// A socket bound to the wildcard address of the family at Port; a closed one where the system
// has no such family, or (for IPv6) no IPv6 address to bind to.
SocketDescriptor TServerSocket::BoundToWildcard(int family) const {
    // Accepted connections inherit keeping urgent bytes inline from the listener.
    SocketDescriptor listener = SocketDescriptor::OpenStreamIfSupported(family);
    if (!listener.IsOpen())
        return listener;
    AllowAddressReuse(listener);
    if (family == AF_INET6)
        AcceptIPv4Too(listener);
    const SocketAddress wildcard = SocketAddress::Wildcard(family, std::uint16_t(port_)); // low 16 bits
    if (bind(listener.Get(), wildcard.Data(), wildcard.Length()) == 0)
        return listener;
    if (family == AF_INET6 && errno == EADDRNOTAVAIL)
        return SocketDescriptor();
    throw ESocketError::CallFailed(errno, "bind");
}

void TServerSocket::Close() {
    // Release every connection without its handler, then the listener.
    auto closing = std::move(connections_);
    connections_.clear();
    for (auto& connection : closing)
        connection->CloseSilently();
    if (!listener_.IsOpen())
        return;
    resumeTimer_->stop();
    SocketPoller::Instance().Remove(listener_.Get());
    listener_.Close();
    localPort_ = 0;
}

void TServerSocket::Ready(std::uint32_t) {
    HandlerGuard::Run([this] { AcceptPending(); });
}

void TServerSocket::AcceptPending() {
    for (int taken = 0; taken < kAcceptsPerPass && listener_.IsOpen(); ++taken) {
        const int fd = accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Accept(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
            continue; // this one is gone; others may be waiting
        if (OutOfDescriptors(errno))
            PauseAccepting();
        return; // EAGAIN, or nothing more to be done on this pass
    }
}

void TServerSocket::Accept(int fd) {
    std::shared_ptr<TCustomWinSocket> connection;
    try {
        connection = std::make_shared<TCustomWinSocket>(fd, TCustomWinSocket::State::Open,
                                                        static_cast<SocketEventSink&>(*this));
    } catch (...) {
        return; // the constructor has released the descriptor; the peer sees the close
    }
    connections_.push_back(connection);
    RunAssigned(OnClientConnect, connection.get());
    if (connection->Connected())
        RunAssigned(OnAccept, connection.get());
}

// With no descriptor to spare, accept() would fail at once on every pass and spin the CPU. The
// pending connections stay queued by the system until a descriptor frees up.
void TServerSocket::PauseAccepting() {
    if (acceptPaused_)
        return;
    acceptPaused_ = true;
    SocketPoller::Instance().Modify(listener_.Get(), 0);
    resumeTimer_->start();
}

void TServerSocket::ResumeAccepting() {
    if (!acceptPaused_ || !listener_.IsOpen())
        return;
    acceptPaused_ = false;
    resumeTimer_->stop();
    SocketPoller::Instance().Modify(listener_.Get(), EPOLLIN);
}

void TServerSocket::SocketRead(TCustomWinSocket& socket) {
    if (OnClientRead)
        RunAssigned(OnClientRead, &socket);
    else
        socket.DiscardPending();
}

void TServerSocket::SocketError(TCustomWinSocket& socket, TErrorEvent event, int& code) {
    RunAssigned(OnClientError, &socket, event, code);
}

void TServerSocket::SocketClosed(TCustomWinSocket& socket) {
    // Keep the connection alive through its handler, then release it.
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [&](const auto& connection) { return connection.get() == &socket; });
    if (found == connections_.end())
        return;
    const auto connection = *found;
    connections_.erase(found);
    ResumeAccepting();
    RunAssigned(OnClientDisconnect, connection.get());
}

} // namespace platform
