/*
 * Wraps a socket descriptor as a move-only peer that closes it when destroyed. Also provides a
 * listener on a system-chosen loopback port that hands out such peers. Every wait goes through
 * WaitReadable, which polls in 5 ms slices and runs Qt events between them until a deadline, so
 * code under test in the same thread keeps working. Bytes that arrive collect in pending_.
 * ReceiveAtLeast and ReceiveFor hand that buffer over and empty it, and WaitForClose also adds to
 * it.
 */
#include "PosixPeer.h"

#include "Loopback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Waits a short while for fd to become readable, letting the Qt event loop run in between.
bool WaitReadable(int fd, QDeadlineTimer& deadline) {
    // Each turn polls for up to 5 ms and then runs events for up to 5 ms, so a 5000 ms deadline
    // gives a few hundred turns.
    while (!deadline.hasExpired()) {
        pollfd entry{fd, POLLIN, 0};
        // POLLIN is also reported at end of stream, and an error state wakes poll too, so the
        // caller's recv sees those as 0 or -1.
        if (::poll(&entry, 1, 5) > 0)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

} // namespace

PosixPeer::~PosixPeer() {
    Close();
}

PosixPeer::PosixPeer(PosixPeer&& other) noexcept
    : fd_(other.fd_)
    , pending_(std::move(other.pending_)) {
    // The source gives up its descriptor, so only one destructor closes it.
    other.fd_ = -1;
}

PosixPeer& PosixPeer::operator=(PosixPeer&& other) noexcept {
    // A self-move is skipped, because Close would otherwise shut the descriptor that is about to
    // be kept.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        pending_ = std::move(other.pending_);
        other.fd_ = -1;
    }
    return *this;
}

QString PosixPeer::LocalAddress() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return QStringLiteral("(no address)");
    // The address text is fixed; only the port is taken from getsockname.
    return QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
}

PosixPeer PosixPeer::Connect(std::uint16_t port) {
    const int fd = testkit::ConnectToLoopback(port);
    // Throws rather than returning a peer that is not open.
    if (fd < 0)
        throw std::runtime_error("connect failed");
    return PosixPeer(fd);
}

bool PosixPeer::Send(const QByteArray& bytes) {
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t sent =
            ::send(fd_, bytes.constData() + offset, size_t(bytes.size() - offset), MSG_NOSIGNAL);
        if (sent < 0) {
            // An interrupted call sent nothing and is retried.
            if (errno == EINTR)
                continue;
            return false;
        }
        offset += sent;
    }
    return true;
}

QByteArray PosixPeer::ReceiveAtLeast(qsizetype count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    char buffer[65536];
    // Stops at the count, the deadline, end of stream or an error. Whatever has gathered is
    // returned, even if it is fewer bytes than count.
    while (pending_.size() < count && WaitReadable(fd_, deadline)) {
        // MSG_DONTWAIT keeps a readiness report that turns out false from blocking past the
        // deadline.
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received <= 0)
            break;
        pending_.append(buffer, received);
    }
    // The buffer is moved out and cleared, so the next call starts from empty.
    QByteArray result = std::move(pending_);
    pending_.clear();
    return result;
}

QByteArray PosixPeer::ReceiveFor(int timeoutMs) {
    // The count can never be reached, so collecting runs until the deadline or end of stream.
    return ReceiveAtLeast(std::numeric_limits<qsizetype>::max(), timeoutMs);
}

bool PosixPeer::WaitForClose(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    char buffer[65536];
    while (WaitReadable(fd_, deadline)) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        // A return of 0 is an orderly close, and a hard error such as a reset also counts as
        // closed. EAGAIN and EINTR only mean the loop should wait again.
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            return true;
        if (received > 0)
            pending_.append(buffer, received);
    }
    return false;
}

void PosixPeer::Reset() {
    if (fd_ < 0)
        return;
    // Lingering with zero time makes close send a reset and drop any unsent data.
    const linger option{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    Close();
}

void PosixPeer::ShutdownWrite() {
    ::shutdown(fd_, SHUT_WR);
}

void PosixPeer::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

PosixListener::PosixListener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = testkit::LoopbackAddress(0);
    socklen_t length = sizeof address;
    // The getsockname step reads back the port the system chose for port 0.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, backlog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("listener setup failed");
    port_ = ntohs(address.sin_port);
}

PosixListener::~PosixListener() {
    if (fd_ >= 0)
        ::close(fd_);
}

PosixPeer PosixListener::Accept(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // On time-out a default peer with descriptor -1 is returned, so IsOpen is false.
    if (!WaitReadable(fd_, deadline))
        return PosixPeer();
    // A failing accept4 returns -1, which also yields a peer that is not open.
    return PosixPeer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
}

} // namespace testsupport
