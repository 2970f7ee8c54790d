// Faults of the peer and of the network at the socket components, with real loopback peers: what
// each side reports, what it holds afterwards, and that later traffic still works.

#include "BoxRecorder.h"
#include "ESocketError.h"
#include "LineExchange.h"
#include "LoadScale.h"
#include "Loopback.h"
#include "PeerFaults.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QTest>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::PosixListener;
using testsupport::PosixPeer;
using testsupport::SocketEvents;

namespace {

// Bytes offered to a peer that reads a little and then resets: far more than the system buffers.
constexpr int kLargeTransfer = 8 * 1024 * 1024;
constexpr int kWaitMs = 10000;

// Gives the connection a large transfer to send when the fault needs one.
void OfferLargeTransfer(PeerFault fault, platform::TCustomWinSocket* connection) {
    if (fault != PeerFault::ResetWhileReceiving)
        return;
    const QByteArray bulk(kLargeTransfer, 'x');
    QCOMPARE(connection->SendBuf(bulk.constData(), kLargeTransfer), kLargeTransfer);
}

// What arrived before the fault: the last words whole, or some of a large transfer.
void ExpectReceivedBefore(PeerFault fault, const QString& received) {
    const QString lastWords = QString::fromLatin1(LastWordsOf(fault));
    if (!lastWords.isEmpty())
        QCOMPARE(received, lastWords);
    else
        QCOMPARE(received.count(u'x'), received.size());
}

void ExpectExchangeWorks(platform::TCustomWinSocket* ours, PosixPeer& theirs, SocketEvents& events) {
    QVERIFY(ours != nullptr && ours->Connected());
    QVERIFY(theirs.Send("after the fault"));
    QTRY_VERIFY_WITH_TIMEOUT(events.received.endsWith(QStringLiteral("after the fault")), kWaitMs);
    QCOMPARE(common::SendLine(ours, QStringLiteral("still here")), 10);
    QCOMPARE(theirs.ReceiveAtLeast(10), QByteArray("still here"));
}

} // namespace

class tst_SocketFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serverSurvivesPeerFault_data();
    void serverSurvivesPeerFault();
    void clientSurvivesServerFault_data();
    void clientSurvivesServerFault();
    void clientAttemptEndsDisconnected_data();
    void clientAttemptEndsDisconnected();
    void portInUseIsRefusedAndFirstListenerGoesOn();
    void urgentBytesStayInlineOnEverySocket();
    void readHandlerThatTakesNothingIsNotCalledAgainAndAgain();
};

void tst_SocketFaults::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
}

void tst_SocketFaults::serverSurvivesPeerFault_data() {
    // The server has no handler for failures: every reset reaches the error report.
    AddPeerFaultRows(QStringLiteral("peer"), PeerFaultRows::Every, "reported", [](PeerFault fault) {
        return fault == PeerFault::Reset || fault == PeerFault::ResetWhileSending ||
               fault == PeerFault::ResetWhileReceiving;
    });
}

void tst_SocketFaults::serverSurvivesPeerFault() {
    QFETCH(PeerFault, fault);
    QFETCH(bool, reported);
    testsupport::BoxRecorder boxes;
    platform::TServerSocket server;
    SocketEvents events;
    events.Attach(server);
    server.SetActive(true);

    PosixPeer peer = PosixPeer::Connect(std::uint16_t(server.LocalPort()));
    QTRY_COMPARE(events.opened, 1);
    OfferLargeTransfer(fault, server.Connections().front().get());
    ApplyFault(fault, peer);

    QTRY_COMPARE_WITH_TIMEOUT(events.closed, 1, kWaitMs);
    QCOMPARE(server.ActiveConnections(), 0);
    ExpectReceivedBefore(fault, events.received);
    QCOMPARE(events.emptyReads, 0);
    if (fault == PeerFault::HalfClose)
        QVERIFY(peer.WaitForClose());
    // No handler for failures on the server: a reset reaches the error report, once.
    QCOMPARE(boxes.boxes.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("(104)")) ||
                     boxes.Texts().front().contains(QStringLiteral("(32)")) ||
                     boxes.Texts().front().contains(QStringLiteral(" 104.")),
                 qPrintable(boxes.Texts().front()));

    events.received.clear();
    PosixPeer next = PosixPeer::Connect(std::uint16_t(server.LocalPort()));
    QTRY_COMPARE(events.opened, 2);
    ExpectExchangeWorks(server.Connections().front().get(), next, events);
}

void tst_SocketFaults::clientSurvivesServerFault_data() {
    // Every reset reaches the client's error handler before the disconnect.
    AddPeerFaultRows(QStringLiteral("server"), PeerFaultRows::Every, "errorEvent", [](PeerFault fault) {
        return fault == PeerFault::Reset || fault == PeerFault::ResetWhileSending ||
               fault == PeerFault::ResetWhileReceiving;
    });
}

void tst_SocketFaults::clientSurvivesServerFault() {
    QFETCH(PeerFault, fault);
    QFETCH(bool, errorEvent);
    testsupport::BoxRecorder boxes;
    PosixListener listener;
    platform::TClientSocket client;
    SocketEvents events;
    events.Attach(client);
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(listener.Port());
    client.SetActive(true);
    PosixPeer server = listener.Accept();
    QVERIFY(server.IsOpen());
    QTRY_COMPARE(events.opened, 1);
    OfferLargeTransfer(fault, client.Socket());
    ApplyFault(fault, server);

    QTRY_COMPARE_WITH_TIMEOUT(events.closed, 1, kWaitMs);
    QVERIFY(!client.Active());
    QCOMPARE(client.CurrentStage(), platform::TClientSocket::Stage::Idle);
    ExpectReceivedBefore(fault, events.received);
    QCOMPARE(events.emptyReads, 0);
    QCOMPARE(events.Entries().size(), errorEvent ? 3 : 2);
    QVERIFY2(events.Entries().last() == QStringLiteral("disconnect"),
             qPrintable(events.Entries().join(u',')));
    QVERIFY(boxes.boxes.isEmpty()); // the client's handler suppresses every failure

    events.received.clear();
    client.SetActive(true);
    PosixPeer again = listener.Accept();
    QTRY_COMPARE(events.opened, 2);
    ExpectExchangeWorks(client.Socket(), again, events);
}

void tst_SocketFaults::clientAttemptEndsDisconnected_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("backlogFilled"); // listener with a full queue, or -1 for none
    QTest::addColumn<int>("errorKind");
    QTest::newRow("connection refused") << QStringLiteral("127.0.0.1") << -1 << int(platform::eeConnect);
    QTest::newRow("host cannot be found")
        << QStringLiteral("nothing.invalid") << -1 << int(platform::eeLookup);
    QTest::newRow("address never answers") << QStringLiteral("127.0.0.1") << 0 << int(platform::eeConnect);
}

void tst_SocketFaults::clientAttemptEndsDisconnected() {
    QFETCH(QString, host);
    QFETCH(int, backlogFilled);
    QFETCH(int, errorKind);
    testsupport::BoxRecorder boxes;
    std::optional<PosixListener> silent;
    std::vector<int> queued;
    std::uint16_t port = testkit::FreePort();
    if (backlogFilled >= 0) {
        // A queue of 0 holds one connection; the ones after it go unanswered.
        silent.emplace(backlogFilled);
        port = silent->Port();
        for (int i = 0; i < 3; ++i)
            queued.push_back(testkit::StartLoopbackConnect(port));
    }
    platform::TClientSocket client;
    client.ConnectTimeoutMs = 500;
    SocketEvents events;
    events.Attach(client);
    client.SetHost(host);
    client.SetPort(port);
    client.SetActive(true);

    QTRY_COMPARE_WITH_TIMEOUT(events.closed, 1, kWaitMs);
    for (const int fd : queued)
        ::close(fd);
    QCOMPARE(events.opened, 0);
    QCOMPARE(events.Entries().size(), 2);
    QVERIFY2(events.Entries().front().startsWith(
                 QStringLiteral("error %1 ").arg(SocketEvents::KindOf(platform::TErrorEvent(errorKind)))),
             qPrintable(events.Entries().front()));
    QCOMPARE(client.CurrentStage(), platform::TClientSocket::Stage::Idle);
    QVERIFY(boxes.boxes.isEmpty());

    PosixListener working;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(working.Port());
    client.SetActive(true);
    PosixPeer server = working.Accept();
    QTRY_COMPARE(events.opened, 1);
    ExpectExchangeWorks(client.Socket(), server, events);
}

void tst_SocketFaults::portInUseIsRefusedAndFirstListenerGoesOn() {
    testsupport::BoxRecorder boxes;
    platform::TServerSocket first;
    SocketEvents events;
    events.Attach(first);
    first.SetActive(true);
    platform::TServerSocket second;
    second.SetPort(first.LocalPort());
    QString failure;
    try {
        second.SetActive(true);
    } catch (const platform::ESocketError& error) {
        failure = error.Message();
    }
    QCOMPARE(failure, QStringLiteral("Windows socket error: Address already in use (98), on API 'bind'"));
    QVERIFY(!second.Active());

    PosixPeer peer = PosixPeer::Connect(std::uint16_t(first.LocalPort()));
    QTRY_COMPARE(events.opened, 1);
    ExpectExchangeWorks(first.Connections().front().get(), peer, events);
}

// Taken out of band, an urgent byte at the head of the stream leaves the socket readable with a
// pending count of 0. The accepted connection has the option from its listener, by inheritance.
void tst_SocketFaults::urgentBytesStayInlineOnEverySocket() {
    platform::TServerSocket server;
    SocketEvents serverEvents;
    serverEvents.Attach(server);
    server.SetActive(true);
    platform::TClientSocket client;
    SocketEvents clientEvents;
    clientEvents.Attach(client);
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(server.LocalPort());
    client.SetActive(true);
    QTRY_COMPARE(serverEvents.opened, 1);
    QTRY_COMPARE(clientEvents.opened, 1);

    for (const int fd : {server.Connections().front()->SocketHandle(), client.Socket()->SocketHandle()}) {
        int inline_ = 0;
        socklen_t length = sizeof inline_;
        QCOMPARE(getsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &inline_, &length), 0);
        QCOMPARE(inline_, 1);
    }
}

// Bytes left unread keep a socket readable; a handler that leaves them must not be brought back on
// every pass for the same bytes. It hears again after its next receive call, and the peer's leaving
// still releases the connection.
void tst_SocketFaults::readHandlerThatTakesNothingIsNotCalledAgainAndAgain() {
    platform::TServerSocket server;
    SocketEvents events;
    events.Attach(server);
    int calls = 0;
    server.OnClientRead = [&](platform::TCustomWinSocket*) { ++calls; };
    server.SetActive(true);
    PosixPeer peer = PosixPeer::Connect(std::uint16_t(server.LocalPort()));
    QTRY_COMPARE(events.opened, 1);
    const auto connection = server.Connections().front();

    QVERIFY(peer.Send("left unread"));
    QTRY_COMPARE(calls, 1);
    QVERIFY(peer.Send(" and more"));
    QTRY_COMPARE(connection->ReceiveLength(), 20);
    QCOMPARE(calls, 1); // new bytes of a held connection bring no call either
    QCOMPARE(common::ReadPendingText(connection.get()), QStringLiteral("left unread and more"));
    QVERIFY(peer.Send("!"));
    QTRY_COMPARE(calls, 2);
    // The close is seen only after the passes that would have called the handler again.
    peer.Close();
    QTRY_COMPARE(events.closed, 1);
    QCOMPARE(calls, 2);
    QCOMPARE(connection->BytesReceived(), std::uint64_t(20));
}

QTEST_MAIN(tst_SocketFaults)
#include "tst_socketfaults.moc"
