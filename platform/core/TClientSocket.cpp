#include "TClientSocket.h"

#include "ESocketError.h"
#include "HandlerGuard.h"
#include "HostLookup.h"
#include "TCustomWinSocket.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Outcomes of the attempt itself, which the system may give at once on loopback. They are
// reported through the event loop like any other outcome of an attempt.
bool IsAttemptOutcome(int code) {
    return code == ECONNREFUSED || code == ETIMEDOUT || code == ENETUNREACH || code == EHOSTUNREACH;
}

// An address this system cannot use at all: a family it lacks, a link-local address without the
// interface it belongs to, an address it does not have (::1 where IPv6 is off).
bool IsUnusableAddress(int code) {
    return code == EAFNOSUPPORT || code == EPROTONOSUPPORT || code == EINVAL || code == EADDRNOTAVAIL;
}

// Starts connecting without waiting: 0 once the attempt is under way, else the error number.
int ConnectAtOnce(int fd, const SocketAddress& peer) {
    int result;
    do {
        result = ::connect(fd, peer.Data(), peer.Length());
    } while (result != 0 && errno == EINTR);
    return (result == 0 || errno == EINPROGRESS) ? 0 : errno;
}

} // namespace

TClientSocket::TClientSocket(QObject* parent)
    : QObject(parent)
    , socket_(std::make_shared<TCustomWinSocket>(-1, TCustomWinSocket::State::Closed,
                                                 static_cast<SocketEventSink&>(*this)))
    , lookup_(new HostLookup(this))
    , connectTimer_(new QTimer(this)) {
    connectTimer_->setSingleShot(true);
    // The time for all attempts ends with a deadline that this timer must not run ahead of.
    connectTimer_->setTimerType(Qt::PreciseTimer);
    connect(connectTimer_, &QTimer::timeout, this, &TClientSocket::ConnectTimedOut);
}

TClientSocket::~TClientSocket() {
    Abandon();
}

void TClientSocket::SetActive(bool active) {
    if (active) {
        if (!Active())
            Open();
    } else if (Active()) {
        const auto keep = socket_;
        keep->Close();
    } else {
        Abandon();
    }
}

void TClientSocket::SetHost(const QString& host) {
    if (host.compare(host_, Qt::CaseInsensitive) == 0 && Active())
        return;
    if (Active())
        throw ESocketError::ActiveChange();
    host_ = host;
}

void TClientSocket::SetPort(int port) {
    if (port == port_)
        return;
    if (Active())
        throw ESocketError::ActiveChange();
    port_ = port;
}

void TClientSocket::Open() {
    Abandon();
    stage_ = Stage::LookingUp;
    RunAssigned(OnLookup, socket_.get());
    const int code = lookup_->Start(host_, [this](std::vector<SocketAddress> addresses, int error) {
        LookupDone(std::move(addresses), error);
    });
    if (code != 0) {
        // The lookup could not be started: the socket is closed first, then the failure is raised.
        stage_ = Stage::Idle;
        RunAssigned(OnDisconnect, socket_.get());
        throw ESocketError::CallFailed(code, "WSAASyncGetHostByName");
    }
}

void TClientSocket::Abandon() {
    lookup_->Cancel();
    connectTimer_->stop();
    socket_->CloseSilently();
    addresses_.clear();
    next_ = 0;
    stage_ = Stage::Idle;
}

void TClientSocket::LookupDone(std::vector<SocketAddress> addresses, int error) {
    HandlerGuard::Run([&] {
        if (error == 0) {
            addresses_ = std::move(addresses);
            next_ = 0;
            beginFailure_ = {};
            deadline_ = ConnectTimeoutMs > 0 ? QDeadlineTimer(ConnectTimeoutMs, Qt::PreciseTimer)
                                             : QDeadlineTimer(QDeadlineTimer::Forever);
            if (!BeginNextAttempt())
                RaiseBeginFailure();
            return;
        }
        // A failed lookup: the error event, then the close with its disconnection, then the raise.
        const auto keep = socket_;
        int code = error;
        stage_ = Stage::Idle;
        RunAssigned(OnError, keep.get(), eeLookup, code);
        RunAssigned(OnDisconnect, keep.get());
        if (code != 0)
            throw ESocketError::LookupFailed(code, "ASync Lookup");
    });
}

// Begins an attempt at the next address that one can begin at, noting why each address passed
// over could not. False when no address is left.
bool TClientSocket::BeginNextAttempt() {
    while (next_ < addresses_.size()) {
        const SocketAddress peer = addresses_[next_++].WithPort(std::uint16_t(port_)); // low 16 bits
        int code = 0;
        SocketDescriptor attempt = SocketDescriptor::OpenStream(peer.Family(), code);
        if (!attempt.IsOpen()) {
            NoteBeginFailure({BeginFailure::Call::Socket, code});
            continue;
        }
        code = ConnectAtOnce(attempt.Get(), peer);
        if (code != 0 && !IsAttemptOutcome(code)) {
            NoteBeginFailure({BeginFailure::Call::Connect, code});
            continue;
        }
        Begin(std::move(attempt), code);
        return true;
    }
    return false;
}

// Which failure is told when no attempt begins: a refusal for a reason of this system's own (a
// firewall's EPERM or EACCES, no descriptors left) says more than an address it cannot use at
// all, so it is kept over one; of two alike, the later is kept.
void TClientSocket::NoteBeginFailure(BeginFailure failure) {
    const bool kept = beginFailure_.call != BeginFailure::Call::None;
    if (kept && IsUnusableAddress(failure.code) && !IsUnusableAddress(beginFailure_.code))
        return;
    beginFailure_ = failure;
}

// No address let an attempt begin: the socket is closed first, then the failure is raised.
void TClientSocket::RaiseBeginFailure() {
    const BeginFailure failure = beginFailure_;
    Abandon();
    if (failure.call != BeginFailure::Call::Connect)
        throw ESocketError::CannotCreate();
    RunAssigned(OnDisconnect, socket_.get());
    throw ESocketError::CallFailed(failure.code, "connect");
}

// Begins an attempt at one of the addresses left, which ends the one under way quietly. False,
// with the attempt under way left as it is, when none can begin or the time for all is up.
bool TClientSocket::MoveOn() {
    return !deadline_.hasExpired() && BeginNextAttempt();
}

// The attempt is under way, or failed at once with an outcome that must still arrive through the
// event loop (deferredCode).
void TClientSocket::Begin(SocketDescriptor attempt, int deferredCode) {
    socket_->CloseSilently(); // the attempt given up for this one, if any
    const bool first = stage_ != Stage::Connecting;
    socket_ = std::make_shared<TCustomWinSocket>(attempt.Release(), TCustomWinSocket::State::Connecting,
                                                 static_cast<SocketEventSink&>(*this));
    if (deferredCode != 0)
        socket_->FailConnectOnNextPass(deferredCode);
    stage_ = Stage::Connecting;
    StartAttemptTimer();
    if (first)
        RunAssigned(OnConnecting, socket_.get());
}

// An attempt may wait until the time for all of them is up; while other addresses remain, only
// for a short while, so that one that does not answer cannot use up the time of those behind it.
void TClientSocket::StartAttemptTimer() {
    qint64 wait = deadline_.remainingTime(); // -1: no limit
    if (next_ < addresses_.size() && AddressWaitMs > 0)
        wait = wait < 0 ? AddressWaitMs : std::min<qint64>(wait, AddressWaitMs);
    if (wait < 0)
        connectTimer_->stop();
    else
        connectTimer_->start(int(wait));
}

void TClientSocket::ConnectTimedOut() {
    const auto keep = socket_;
    HandlerGuard::Run([&] {
        if (MoveOn())
            return;
        if (!deadline_.hasExpired()) {
            StartAttemptTimer(); // no attempt could begin at the addresses left
            return;
        }
        keep->FailConnect(ETIMEDOUT);
    });
}

void TClientSocket::SocketConnected(TCustomWinSocket& socket) {
    connectTimer_->stop();
    addresses_.clear();
    next_ = 0;
    stage_ = Stage::Open;
    RunAssigned(OnConnect, &socket);
}

void TClientSocket::SocketRead(TCustomWinSocket& socket) {
    if (OnRead)
        RunAssigned(OnRead, &socket);
    else
        socket.DiscardPending();
}

void TClientSocket::SocketError(TCustomWinSocket& socket, TErrorEvent event, int& code) {
    // An attempt that fails, whatever the reason, gives way to the next address at once; only
    // the failure of the last attempt is told.
    if (event == eeConnect && stage_ == Stage::Connecting && &socket == socket_.get() && MoveOn()) {
        // Handled: the next attempt is under way, and the failed one was closed quietly as it began.
        // A zero code tells the failing socket to raise nothing, so that an address that was one
        // of several shows the user no error.
        code = 0;
        return;
    }
    RunAssigned(OnError, &socket, event, code);
}

void TClientSocket::SocketClosed(TCustomWinSocket& socket) {
    connectTimer_->stop();
    stage_ = Stage::Idle;
    RunAssigned(OnDisconnect, &socket);
}

} // namespace platform
