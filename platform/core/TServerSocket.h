#pragma once

#include "SocketDescriptor.h"
#include "SocketPoller.h"
#include "SocketTypes.h"

#include <QObject>
#include <memory>
#include <vector>

class QTimer;

namespace platform {

// The listening component: a listener on the wildcard address of both IPv6 and IPv4 (IPv4 alone
// where the system has no IPv6) and the connections it accepts.
class TServerSocket : public QObject, private ReadinessWatcher, private SocketEventSink {
    Q_OBJECT
public:
    // The queue of pending connections the listener asks for: the longest the system allows.
    static int ListenQueue();

    explicit TServerSocket(QObject* parent = nullptr);
    // Closes every connection and the listener without running any handler.
    ~TServerSocket() override;

    bool Active() const { return listener_.IsOpen(); }
    // Opening sets up the listener at once or raises ESocketError; closing closes every connection
    // without running OnClientDisconnect, then the listener. Setting the current value does nothing.
    void SetActive(bool active);

    int Port() const { return port_; }
    // Refused with ESocketError while listening, unless the value is the one it already has.
    void SetPort(int port);
    // The port the listener is bound to (the system's choice when Port is 0); 0 when not listening.
    int LocalPort() const { return localPort_; }

    // The one mode there is, named for those who know the component by its settings: every
    // notification arrives on the GUI thread through the event loop, and no thread is started.
    static constexpr TServerType ServerType = stNonBlocking;

    // Accepting a connection runs OnClientConnect, then OnAccept, within one notification.
    TSocketNotifyEvent OnClientConnect;
    TSocketNotifyEvent OnAccept;
    TSocketNotifyEvent OnClientRead;
    TSocketNotifyEvent OnClientDisconnect;
    TSocketErrorEvent OnClientError;

    int ActiveConnections() const { return int(connections_.size()); }
    // A snapshot, in accept order, that keeps the connections alive while the caller walks it.
    std::vector<std::shared_ptr<TCustomWinSocket>> Connections() const { return connections_; }

private:
    void Open();
    SocketDescriptor BoundToWildcard(int family) const;
    void Close();
    void Ready(std::uint32_t events) override;
    void AcceptPending();
    void Accept(int fd);
    void PauseAccepting();
    void ResumeAccepting();

    void SocketConnected(TCustomWinSocket&) override {}
    void SocketRead(TCustomWinSocket& socket) override;
    void SocketError(TCustomWinSocket& socket, TErrorEvent event, int& code) override;
    void SocketClosed(TCustomWinSocket& socket) override;

    int port_ = 0;
    SocketDescriptor listener_;
    int localPort_ = 0;
    bool acceptPaused_ = false;
    QTimer* resumeTimer_ = nullptr;
    std::vector<std::shared_ptr<TCustomWinSocket>> connections_;
};

} // namespace platform
