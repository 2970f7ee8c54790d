#pragma once

#include "SocketTypes.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QTimer;

namespace platform {

class HostLookup;

// The connecting component: one connection to Host:Port, opened in stages reported through the
// event loop: lookup, OnConnecting, then OnConnect once open. A failure at any stage goes to
// OnError, then the socket closes and OnDisconnect runs.
class TClientSocket : public QObject, private SocketEventSink {
    Q_OBJECT
public:
    enum class Stage { Idle, LookingUp, Connecting, Open };

    // How long an attempt may wait for the peer before it fails with ETIMEDOUT.
    static constexpr int kDefaultConnectTimeoutMs = 30000;

    explicit TClientSocket(QObject* parent = nullptr);
    // Closes the connection without running any handler.
    ~TClientSocket() override;

    // True only while the connection is open, not while it is being looked up or opened.
    bool Active() const { return stage_ == Stage::Open; }
    Stage CurrentStage() const { return stage_; }
    // Opening starts a new attempt and returns at once (an attempt under way is abandoned);
    // closing an open connection runs OnDisconnect before it returns.
    void SetActive(bool active);

    QString Host() const { return host_; }
    // Refused with ESocketError while active, unless equal without regard to case.
    void SetHost(const QString& host);
    int Port() const { return port_; }
    void SetPort(int port);

    int ConnectTimeoutMs = kDefaultConnectTimeoutMs;
    // The one mode there is, named for those who know the component by its settings: every
    // notification arrives on the GUI thread through the event loop.
    static constexpr TClientType ClientType = ctNonBlocking;

    TSocketNotifyEvent OnLookup;
    TSocketNotifyEvent OnConnecting;
    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnRead;
    TSocketErrorEvent OnError;

    // The current connection; a closed one when there is none, never null.
    TCustomWinSocket* Socket() const { return socket_.get(); }

private:
    void Open();
    void Abandon();
    void LookupDone(std::uint32_t address, int error);
    void BeginConnect(std::uint32_t address);
    void ConnectTimedOut();

    void SocketConnected(TCustomWinSocket& socket) override;
    void SocketRead(TCustomWinSocket& socket) override;
    void SocketError(TCustomWinSocket& socket, TErrorEvent event, int& code) override;
    void SocketClosed(TCustomWinSocket& socket) override;

    QString host_;
    int port_ = 0;
    Stage stage_ = Stage::Idle;
    std::shared_ptr<TCustomWinSocket> socket_;
    HostLookup* lookup_ = nullptr;
    QTimer* connectTimer_ = nullptr;
};

} // namespace platform
