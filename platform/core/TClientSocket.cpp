#include "TClientSocket.h"

#include "ESocketError.h"
#include "HandlerGuard.h"
#include "HostLookup.h"
#include "SocketDescriptor.h"
#include "TCustomWinSocket.h"

#include <QTimer>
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
    lookup_->Start(host_, [this](std::uint32_t address, int error) { LookupDone(address, error); });
}

void TClientSocket::Abandon() {
    lookup_->Cancel();
    connectTimer_->stop();
    socket_->CloseSilently();
    stage_ = Stage::Idle;
}

void TClientSocket::LookupDone(std::uint32_t address, int error) {
    HandlerGuard::Run([&] {
        if (error == 0) {
            BeginConnect(address);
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

void TClientSocket::BeginConnect(std::uint32_t address) {
    SocketDescriptor attempt;
    try {
        attempt = SocketDescriptor::OpenStream(AF_INET);
    } catch (const ESocketError&) {
        stage_ = Stage::Idle;
        throw;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(std::uint16_t(port_));
    int result;
    do {
        result = ::connect(attempt.Get(), reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    } while (result != 0 && errno == EINTR);
    const int code = (result == 0 || errno == EINPROGRESS) ? 0 : errno;
    if (code != 0 && !IsAttemptOutcome(code)) {
        // The system refused to begin: the socket is closed first, then the failure is raised.
        attempt.Close();
        stage_ = Stage::Idle;
        RunAssigned(OnDisconnect, socket_.get());
        throw ESocketError::CallFailed(code, "connect");
    }
    socket_ = std::make_shared<TCustomWinSocket>(attempt.Release(), TCustomWinSocket::State::Connecting,
                                                 static_cast<SocketEventSink&>(*this));
    if (code != 0)
        socket_->FailConnectOnNextPass(code);
    stage_ = Stage::Connecting;
    if (ConnectTimeoutMs > 0)
        connectTimer_->start(ConnectTimeoutMs);
    RunAssigned(OnConnecting, socket_.get());
}

void TClientSocket::ConnectTimedOut() {
    const auto keep = socket_;
    HandlerGuard::Run([&] { keep->FailConnect(ETIMEDOUT); });
}

void TClientSocket::SocketConnected(TCustomWinSocket& socket) {
    connectTimer_->stop();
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
    RunAssigned(OnError, &socket, event, code);
}

void TClientSocket::SocketClosed(TCustomWinSocket& socket) {
    connectTimer_->stop();
    stage_ = Stage::Idle;
    RunAssigned(OnDisconnect, &socket);
}

} // namespace platform
