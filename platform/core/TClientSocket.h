#pragma once

#include "SocketAddress.h"
#include "SocketDescriptor.h"
#include "SocketTypes.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

class QTimer;

namespace platform {

class HostLookup;

// The connecting component: one connection to Host:Port, opened in stages reported through the
// event loop: lookup, OnConnecting, then OnConnect once open. The addresses that the lookup gives
// are tried one after another, whatever stops an attempt at one of them, and OnConnecting runs
// once, as the first attempt begins. Only once every address has failed is one failure told. A
// failed lookup, or else the outcome of the last attempt that began (what the peer or the network
// answered, or a time-out), goes to OnError, then the socket closes and OnDisconnect runs. When
// no attempt could begin at all, the socket closes and one refusal is raised, as the system's
// refusal of a lone address always was; which one, NoteBeginFailure says.
class TClientSocket : public QObject, private SocketEventSink {
    Q_OBJECT
public:
    enum class Stage { Idle, LookingUp, Connecting, Open };

    // How long the attempts together may wait for the peer before they fail with ETIMEDOUT.
    static constexpr int kDefaultConnectTimeoutMs = 30000;
    // How long an address that does not answer is waited for while others remain to be tried.
    static constexpr int kDefaultAddressWaitMs = 2000;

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
    int AddressWaitMs = kDefaultAddressWaitMs;
    // The one mode there is, named for those who know the component by its settings: every
    // notification arrives on the GUI thread through the event loop.
    static constexpr TClientType ClientType = ctNonBlocking;

    TSocketNotifyEvent OnLookup;
    TSocketNotifyEvent OnConnecting;
    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnRead;
    TSocketErrorEvent OnError;

    // How many addresses of the last lookup the attempts have reached: after every attempt
    // failed, how many were tried. 0 once connected.
    std::size_t AddressesTried() const { return next_; }

    // The current connection; a closed one when there is none, never null.
    TCustomWinSocket* Socket() const { return socket_.get(); }

private:
    // Why an attempt could not even begin: the system gave no socket, or refused the connect
    // call at once for a reason other than an answer from the network.
    struct BeginFailure {
        enum class Call { None, Socket, Connect };
        Call call = Call::None;
        int code = 0;
    };

    void Open();
    void Abandon();
    void LookupDone(std::vector<SocketAddress> addresses, int error);
    bool BeginNextAttempt();
    void NoteBeginFailure(BeginFailure failure);
    [[noreturn]] void RaiseBeginFailure();
    bool MoveOn();
    void Begin(SocketDescriptor attempt, int deferredCode);
    void StartAttemptTimer();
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
    // The addresses of the lookup; the attempt under way is at next_ - 1.
    std::vector<SocketAddress> addresses_;
    std::size_t next_ = 0;
    // The failure to tell should no attempt at the addresses begin.
    BeginFailure beginFailure_;
    QDeadlineTimer deadline_;
    QTimer* connectTimer_ = nullptr;
};

} // namespace platform
