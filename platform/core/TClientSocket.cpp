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
    lookup_->Start(host_, [this](std::vector<SocketAddress> addresses, int error) {
        LookupDone(std::move(addresses), error);
    });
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
            deadline_ = ConnectTimeoutMs > 0 ? QDeadlineTimer(ConnectTimeoutMs, Qt::PreciseTimer)
                                             : QDeadlineTimer(QDeadlineTimer::Forever);
            SocketDescriptor attempt = OpenNextAttempt();
            if (!attempt.IsOpen()) {
                Abandon();
                throw ESocketError::CannotCreate();
            }
            BeginConnect(std::move(attempt));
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

// A socket for the next address whose family this system has, passing over the others; a closed
// one when none is left. A socket that cannot be created for another reason abandons the whole
// attempt and raises.
SocketDescriptor TClientSocket::OpenNextAttempt() {
    try {
        while (next_ < addresses_.size()) {
            SocketDescriptor attempt = SocketDescriptor::OpenStreamIfSupported(addresses_[next_++].Family());
            if (attempt.IsOpen())
                return attempt;
        }
    } catch (const ESocketError&) {
        Abandon();
        throw;
    }
    return SocketDescriptor();
}

// Ends the attempt under way quietly and begins one at the next address. False, with the attempt
// left as it is, when no address is left or the time for all of them is up.
bool TClientSocket::MoveOn() {
    if (deadline_.hasExpired())
        return false;
    SocketDescriptor attempt = OpenNextAttempt();
    if (!attempt.IsOpen())
        return false;
    socket_->CloseSilently();
    BeginConnect(std::move(attempt));
    return true;
}

void TClientSocket::BeginConnect(SocketDescriptor attempt) {
    const SocketAddress peer = addresses_[next_ - 1].WithPort(std::uint16_t(port_)); // low 16 bits
    int result;
    do {
        result = ::connect(attempt.Get(), peer.Data(), peer.Length());
    } while (result != 0 && errno == EINTR);
    const int code = (result == 0 || errno == EINPROGRESS) ? 0 : errno;
    if (code != 0 && !IsAttemptOutcome(code)) {
        // The system refused to begin: the socket is closed first, then the failure is raised.
        attempt.Close();
        connectTimer_->stop();
        stage_ = Stage::Idle;
        RunAssigned(OnDisconnect, socket_.get());
        throw ESocketError::CallFailed(code, "connect");
    }
    const bool first = stage_ != Stage::Connecting;
    socket_ = std::make_shared<TCustomWinSocket>(attempt.Release(), TCustomWinSocket::State::Connecting,
                                                 static_cast<SocketEventSink&>(*this));
    if (code != 0)
        socket_->FailConnectOnNextPass(code);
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
            StartAttemptTimer(); // the addresses left were of families this system lacks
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
    // An address that refuses or cannot be reached gives way to the next at once; only the
    // failure at the last address is told.
    if (event == eeConnect && stage_ == Stage::Connecting && &socket == socket_.get() && MoveOn()) {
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
