#include "TCustomWinSocket.h"

#include "ESocketError.h"
#include "HandlerGuard.h"
#include "SocketAddress.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace platform {

namespace {

// Readiness to read, and the peer's end of its stream, which lets a connection whose peer sent its
// last bytes and left be closed in the pass that reads them.
constexpr std::uint32_t kReadInterest = EPOLLIN | EPOLLRDHUP;

// The most one send call offers while draining the queue.
constexpr std::size_t kFlushChunk = 1024 * 1024;

bool WouldBlock(int code) {
    return code == EAGAIN || code == EWOULDBLOCK;
}

// One send call, retried on EINTR. Returns the count sent, 0 when it would block, -1 on failure.
ssize_t SendOnce(int fd, const char* data, std::size_t count) {
    for (;;) {
        const ssize_t sent = ::send(fd, data, count, MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        return WouldBlock(errno) ? 0 : -1;
    }
}

int PendingError(int fd) {
    int code = 0;
    socklen_t length = sizeof code;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0)
        return errno;
    return code;
}

} // namespace

TCustomWinSocket::TCustomWinSocket(int fd, State initial, SocketEventSink& sink)
    : descriptor_(fd)
    , state_(fd < 0 ? State::Closed : initial)
    , sink_(sink) {
    if (state_ == State::Closed)
        return;
    // Should this fail, the descriptor closes as its owner, a member, goes.
    SocketPoller::Instance().Add(descriptor_.Get(), this,
                                 state_ == State::Connecting ? EPOLLOUT : kReadInterest);
    if (state_ == State::Open)
        RememberPeer();
}

TCustomWinSocket::~TCustomWinSocket() {
    CloseSilently();
}

int TCustomWinSocket::ReceiveLength() const {
    int pending = 0;
    if (state_ != State::Open || ioctl(descriptor_.Get(), FIONREAD, &pending) != 0)
        return 0;
    return std::min(pending, kReadChunk);
}

int TCustomWinSocket::ReceiveBuf(char* buffer, int count) {
    if (state_ != State::Open || count <= 0)
        return 0;
    ResumeReads();
    for (;;) {
        const ssize_t received = ::recv(descriptor_.Get(), buffer, std::size_t(count), 0);
        if (received >= 0) {
            bytesReceived_ += std::uint64_t(received);
            SocketPoller::Instance().CountReceived(std::size_t(received));
            return int(received);
        }
        if (errno == EINTR)
            continue;
        if (!WouldBlock(errno))
            FailCall(eeReceive, errno, "recv");
        return 0;
    }
}

int TCustomWinSocket::SendBuf(const char* buffer, int count) {
    if (state_ != State::Open || count <= 0)
        return 0;
    std::size_t sent = 0;
    if (queue_.IsEmpty()) {
        const ssize_t result = SendOnce(descriptor_.Get(), buffer, std::size_t(count));
        if (result < 0) {
            FailCall(eeSend, errno, "send");
            return 0;
        }
        sent = std::size_t(result);
    }
    const std::size_t rest = std::size_t(count) - sent;
    if (rest == 0)
        return count;
    if (queue_.Size() + rest > kSendQueueLimit) {
        // A peer that does not read must not exhaust our memory.
        FailCall(eeSend, ENOBUFS, "send");
        return int(sent);
    }
    const bool wasEmpty = queue_.IsEmpty();
    queue_.Append(buffer + sent, rest);
    if (wasEmpty)
        UpdateInterest();
    return count;
}

void TCustomWinSocket::DiscardPending() {
    char buffer[4096];
    for (int discarded = 0; discarded < kReadChunk;) {
        const int received = ReceiveBuf(buffer, sizeof buffer);
        if (received <= 0)
            return;
        discarded += received;
    }
}

void TCustomWinSocket::Close() {
    if (state_ == State::Closed)
        return;
    CloseSilently();
    sink_.SocketClosed(*this);
}

void TCustomWinSocket::CloseSilently() {
    if (state_ == State::Closed)
        return;
    if (state_ == State::Open && !queue_.IsEmpty())
        SendOnce(descriptor_.Get(), queue_.Data(), queue_.Size()); // a last chance for what was kept
    queue_.Clear();
    state_ = State::Closed;
    SocketPoller::Instance().Remove(descriptor_.Get());
    descriptor_.Close();
}

void TCustomWinSocket::FailConnect(int code) {
    if (state_ == State::Connecting)
        FailAsync(eeConnect, code);
}

void TCustomWinSocket::Ready(std::uint32_t events) {
    const auto self = shared_from_this(); // a handler may release this connection
    HandlerGuard::Run([&] {
        if (state_ == State::Connecting) {
            FinishConnect();
            return;
        }
        if (events & EPOLLIN) {
            HandleReadable();
            if (state_ != State::Open)
                return;
        }
        if (events & EPOLLOUT) {
            Flush();
            if (state_ != State::Open)
                return;
        }
        if ((events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) && !(events & EPOLLIN))
            HandleHangUp();
        else if ((events & EPOLLRDHUP) && !(events & EPOLLERR) && NothingPending())
            HandleHangUp(); // the peer has left and its last bytes are read: no pass of its own
    });
}

void TCustomWinSocket::FinishConnect() {
    const int code = deferredConnectError_ ? deferredConnectError_ : PendingError(descriptor_.Get());
    if (code != 0) {
        FailAsync(eeConnect, code);
        return;
    }
    state_ = State::Open;
    RememberPeer();
    UpdateInterest();
    sink_.SocketConnected(*this);
}

void TCustomWinSocket::HandleReadable() {
    int pending = 0;
    if (ioctl(descriptor_.Get(), FIONREAD, &pending) == 0 && pending > 0) {
        DispatchRead();
        return;
    }
    // Readable with nothing counted as pending: the peer has closed (or half-closed), the
    // connection failed, or a byte waits that the count leaves out.
    char probe;
    ssize_t peeked;
    do {
        peeked = ::recv(descriptor_.Get(), &probe, 1, MSG_PEEK);
    } while (peeked < 0 && errno == EINTR);
    if (peeked > 0)
        DispatchRead();
    else if (peeked == 0)
        Close();
    else if (!WouldBlock(errno))
        FailAsync(eeDisconnect, errno);
}

// Runs the read handler with at least one byte waiting. A handler that took none would be back on
// every pass for the same bytes, so it hears of this connection again only after a receive call.
void TCustomWinSocket::DispatchRead() {
    const std::uint64_t before = bytesReceived_;
    sink_.SocketRead(*this);
    if (state_ == State::Open && bytesReceived_ == before) {
        readsHeld_ = true;
        UpdateInterest();
    }
}

void TCustomWinSocket::ResumeReads() {
    if (!readsHeld_)
        return;
    readsHeld_ = false;
    UpdateInterest();
}

bool TCustomWinSocket::NothingPending() const {
    int pending = 0;
    return ioctl(descriptor_.Get(), FIONREAD, &pending) == 0 && pending == 0;
}

void TCustomWinSocket::HandleHangUp() {
    const int code = PendingError(descriptor_.Get());
    if (code != 0)
        FailAsync(eeDisconnect, code);
    else
        Close();
}

void TCustomWinSocket::Flush() {
    while (!queue_.IsEmpty()) {
        const ssize_t sent = SendOnce(descriptor_.Get(), queue_.Data(), std::min(queue_.Size(), kFlushChunk));
        if (sent < 0) {
            FailCall(eeSend, errno, "send");
            return;
        }
        if (sent == 0)
            return; // still full; the next writable notification goes on
        queue_.Consume(std::size_t(sent));
    }
    UpdateInterest();
}

// A call failed: the error event, then the close with its disconnect report, then the raise.
void TCustomWinSocket::FailCall(TErrorEvent event, int code, const char* api) {
    sink_.SocketError(*this, event, code);
    Close();
    if (code != 0)
        throw ESocketError::CallFailed(code, api);
}

// A failure signalled by a notification: the same order, with the asynchronous text.
void TCustomWinSocket::FailAsync(TErrorEvent event, int code) {
    sink_.SocketError(*this, event, code);
    Close();
    if (code != 0)
        throw ESocketError::Asynchronous(code);
}

void TCustomWinSocket::UpdateInterest() {
    if (state_ != State::Open)
        return;
    // While reads are held only the peer's end of the stream is watched for.
    std::uint32_t interest = readsHeld_ ? EPOLLRDHUP : kReadInterest;
    if (!queue_.IsEmpty())
        interest |= EPOLLOUT;
    SocketPoller::Instance().Modify(descriptor_.Get(), interest);
}

void TCustomWinSocket::RememberPeer() {
    const SocketAddress peer = SocketAddress::PeerOf(descriptor_.Get());
    if (peer.IsEmpty())
        return;
    remoteAddress_ = peer.HostText();
    remotePort_ = peer.Port();
}

} // namespace platform
