// A handler that throws, at each entry of both socket components: the failure ends that handler
// alone and reaches the error report once, the component's own steps around the handler still
// run, and the component goes on working.

#include "CoreProgram.h"
#include "LineExchange.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QTest>
#include <cerrno>
#include <memory>
#include <netdb.h>
#include <stdexcept>

using platform::TClientSocket;
using platform::TCustomWinSocket;
using platform::TServerSocket;
using testsupport::PosixListener;
using testsupport::PosixPeer;
using testsupport::SocketEvents;

namespace {

// What the other end does once the connection is open.
enum class PeerAct { Nothing, Send, SendThenClose, Close, Reset };

// The host for rows whose peer is a local listener; any other host leaves the peer unopened.
const QString kLoopback = QStringLiteral("127.0.0.1");
// A resolver with no name server in reach may take its full time-outs to give up.
constexpr int kLookupMs = 30000;

// The report text the component raises for an error event that the handler left set, as in the
// reset rows.
QString AsyncReport(int code) {
    return QStringLiteral("report: Asynchronous socket error %1").arg(code);
}

} // namespace

// Each test row names one handler that throws the first time it runs. The log then shows the order
// of handler entries, their failure reports and the component's own reports.
class tst_ThrowingHandlers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serverHandlerThrows_data();
    void serverHandlerThrows();
    void clientHandlerThrows_data();
    void clientHandlerThrows();

private:
    void AssignServerHandlers(TServerSocket& server);
    void AssignClientHandlers(TClientSocket& client);
    // Notes that a handler runs and, the first time the one the row names runs, throws.
    void Enter(const QString& handler);
    void Act(PosixPeer& peer, PeerAct act);
    void ExpectSettled(QStringList events, int timeoutMs = 5000);

    std::unique_ptr<SocketEvents> log_;
    // The name that Enter compares against, copied from the row's "failing" column.
    QString failing_;
    // Set by the first throw, so any later entry of the same handler runs normally.
    bool failed_ = false;
    // The code the error handler last received; ExpectSettled uses it to fill in the lookup row's
    // message.
    int lastCode_ = 0;
    QStringList texts_;
};

void tst_ThrowingHandlers::initTestCase() {
    testsupport::StartAsProgram(QStringLiteral("server"));
}

void tst_ThrowingHandlers::init() {
    log_ = std::make_unique<SocketEvents>(SocketEvents::Failures::Merged);
    failed_ = false;
    lastCode_ = 0;
    texts_.clear();
}

void tst_ThrowingHandlers::cleanup() {
    log_.reset();
}

void tst_ThrowingHandlers::Enter(const QString& handler) {
    // The entry is noted before the throw, so a failing handler still shows in the log, followed
    // by its "report: <name> failed".
    log_->Note(handler);
    if (handler != failing_ || failed_)
        return;
    failed_ = true;
    throw std::runtime_error(handler.toStdString() + " failed");
}

void tst_ThrowingHandlers::AssignServerHandlers(TServerSocket& server) {
    server.OnClientConnect = [this](TCustomWinSocket*) { Enter("connect"); };
    server.OnAccept = [this](TCustomWinSocket*) { Enter("accept"); };
    // A failing read handler throws before it reads: the bytes stay pending.
    server.OnClientRead = [this](TCustomWinSocket* socket) {
        Enter("read");
        texts_.append(common::ReadPendingText(socket));
    };
    server.OnClientDisconnect = [this](TCustomWinSocket*) { Enter("disconnect"); };
    server.OnClientError = [this](TCustomWinSocket*, platform::TErrorEvent, int& code) {
        // Saved before Enter, so the code is kept even when this handler throws.
        lastCode_ = code;
        Enter("error");
    };
}

void tst_ThrowingHandlers::AssignClientHandlers(TClientSocket& client) {
    client.OnConnecting = [this](TCustomWinSocket*) { Enter("connecting"); };
    client.OnConnect = [this](TCustomWinSocket*) { Enter("connect"); };
    client.OnRead = [this](TCustomWinSocket* socket) {
        Enter("read");
        texts_.append(common::ReadPendingText(socket));
    };
    client.OnDisconnect = [this](TCustomWinSocket*) { Enter("disconnect"); };
    client.OnError = [this](TCustomWinSocket*, platform::TErrorEvent, int& code) {
        lastCode_ = code;
        Enter("error");
    };
}

// QVERIFY and QTRY_COMPARE return only from Act, so callers check currentTestFailed() afterwards.
void tst_ThrowingHandlers::Act(PosixPeer& peer, PeerAct act) {
    switch (act) {
    case PeerAct::Nothing:
        return;
    case PeerAct::Send:
        QVERIFY(peer.Send("hi"));
        return;
    case PeerAct::SendThenClose:
        QVERIFY(peer.Send("hi"));
        // Waiting for the read before closing makes the read come before the disconnection in the
        // log.
        QTRY_COMPARE(log_->Count("read"), 1);
        peer.Close();
        return;
    case PeerAct::Close:
        peer.Close();
        return;
    case PeerAct::Reset:
        peer.Reset();
        return;
    }
}

void tst_ThrowingHandlers::ExpectSettled(QStringList events, int timeoutMs) {
    // Waits until the log holds as many entries as expected; the pause below then catches extra
    // ones.
    QTRY_COMPARE_WITH_TIMEOUT(log_->Entries().size(), events.size(), timeoutMs);
    // Long enough for a handler run again for the same bytes, or a report repeated, to show.
    QTest::qWait(100);
    // Fills in placeholders from the code the error handler saw. gai_strerror is used because the
    // only placeholder rows are failed name lookups.
    events.replaceInStrings("%text", QString::fromLocal8Bit(gai_strerror(lastCode_)))
        .replaceInStrings("%code", QString::number(lastCode_));
    QCOMPARE(log_->Entries(), events);
}

void tst_ThrowingHandlers::serverHandlerThrows_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<PeerAct>("act");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("connectionsLeft");

    const QString reset = QString::number(ECONNRESET);
    // A throwing connect handler stops neither the accept nor the later read, and the connection
    // stays listed.
    QTest::newRow("client connect") << "connect" << PeerAct::Send
                                    << QStringList{"connect", "report: connect failed", "accept", "read"}
                                    << 1;
    QTest::newRow("accept") << "accept" << PeerAct::Send
                            << QStringList{"connect", "accept", "report: accept failed", "read"} << 1;
    // A read handler that took nothing is not run again for the same bytes; the close still comes.
    QTest::newRow("client read") << "read" << PeerAct::SendThenClose
                                 << QStringList{"connect", "accept", "read", "report: read failed",
                                                "disconnect"}
                                 << 0;
    // The connection is released even though its disconnect handler threw.
    QTest::newRow("client disconnect")
        << "disconnect" << PeerAct::Close
        << QStringList{"connect", "accept", "disconnect", "report: disconnect failed"} << 0;
    // The handler's failure first, then the component's own steps: the close, then its raise.
    QTest::newRow("client error") << "error" << PeerAct::Reset
                                  << QStringList{"connect",    "accept",
                                                 "error",      "report: error failed",
                                                 "disconnect", AsyncReport(ECONNRESET)}
                                  << 0;
    // Here the error handler succeeds and the disconnect handler throws; its report still comes
    // before the component's own asynchronous error report.
    QTest::newRow("client disconnect after a reset")
        << "disconnect" << PeerAct::Reset << QStringList{"connect",
                                                         "accept",
                                                         "error",
                                                         "disconnect",
                                                         "report: disconnect failed",
                                                         AsyncReport(ECONNRESET)}
        << 0;
}

void tst_ThrowingHandlers::serverHandlerThrows() {
    QFETCH(QString, failing);
    QFETCH(PeerAct, act);
    QFETCH(QStringList, events);
    QFETCH(int, connectionsLeft);
    failing_ = failing;
    TServerSocket server;
    AssignServerHandlers(server);
    server.SetActive(true);
    // Read after activation; this is the port both peers connect to.
    const auto port = std::uint16_t(server.LocalPort());

    PosixPeer peer = PosixPeer::Connect(port);
    // Acting before the connection is listed could let the peer's action race the accept.
    QTRY_COMPARE(server.ActiveConnections(), 1);
    Act(peer, act);
    if (QTest::currentTestFailed())
        return;
    ExpectSettled(events);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(server.ActiveConnections(), connectionsLeft);

    // The component goes on: the next client is accepted and read.
    PosixPeer next = PosixPeer::Connect(port);
    QVERIFY(next.Send("ok"));
    const QStringList expected = events + QStringList{"connect", "accept", "read"};
    QTRY_COMPARE(log_->Entries(), expected);
    QCOMPARE(texts_.last(), QStringLiteral("ok"));
}

void tst_ThrowingHandlers::clientHandlerThrows_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("host");
    QTest::addColumn<PeerAct>("act");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("openAfter");

    // A throwing connecting handler does not stop the connection: connect and read still follow.
    QTest::newRow("connecting") << "connecting" << kLoopback << PeerAct::Send
                                << QStringList{"connecting", "report: connecting failed", "connect", "read"}
                                << true;
    QTest::newRow("connect") << "connect" << kLoopback << PeerAct::Send
                             << QStringList{"connecting", "connect", "report: connect failed", "read"}
                             << true;
    QTest::newRow("read") << "read" << kLoopback << PeerAct::SendThenClose
                          << QStringList{"connecting", "connect", "read", "report: read failed", "disconnect"}
                          << false;
    QTest::newRow("disconnect") << "disconnect" << kLoopback << PeerAct::Close
                                << QStringList{"connecting", "connect", "disconnect",
                                               "report: disconnect failed"}
                                << false;
    QTest::newRow("error") << "error" << kLoopback << PeerAct::Reset
                           << QStringList{"connecting",           "connect",    "error",
                                          "report: error failed", "disconnect", AsyncReport(ECONNRESET)}
                           << false;
    QTest::newRow("disconnect after a reset")
        << "disconnect" << kLoopback << PeerAct::Reset
        << QStringList{"connecting",           "connect", "error", "disconnect", "report: disconnect failed",
                       AsyncReport(ECONNRESET)}
        << false;
    // The lookup's failure: the error event, the disconnection, then the raise, as with any other.
    const QString lookupReport = "report: Windows socket error: %text (%code), on API 'ASync Lookup'";
    // Names under .invalid never resolve, so the lookup fails before any connecting entry, and the
    // report names the lookup as the failed call.
    QTest::newRow("error at lookup") << "error" << QStringLiteral("no-such-host.invalid") << PeerAct::Nothing
                                     << QStringList{"error", "report: error failed", "disconnect",
                                                    lookupReport}
                                     << false;
    QTest::newRow("disconnect at lookup")
        << "disconnect" << QStringLiteral("no-such-host.invalid") << PeerAct::Nothing
        << QStringList{"error", "disconnect", "report: disconnect failed", lookupReport} << false;
}

void tst_ThrowingHandlers::clientHandlerThrows() {
    QFETCH(QString, failing);
    QFETCH(QString, host);
    QFETCH(PeerAct, act);
    QFETCH(QStringList, events);
    QFETCH(bool, openAfter);
    failing_ = failing;
    TClientSocket client;
    AssignClientHandlers(client);
    PosixListener listener;
    client.SetHost(host);
    client.SetPort(listener.Port());

    client.SetActive(true);
    // Stays unopened for the lookup rows, where Act is given Nothing and never uses it.
    PosixPeer server;
    if (host == kLoopback) {
        server = listener.Accept();
        QVERIFY(server.IsOpen());
        // Acts only once the client component reports itself active.
        QTRY_VERIFY(client.Active());
    }
    Act(server, act);
    if (QTest::currentTestFailed())
        return;
    // The longer timeout covers a slow failed lookup.
    ExpectSettled(events, kLookupMs);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(client.Active(), openAfter);

    // The component goes on: it closes as asked, then opens again and reads.
    client.SetActive(false);
    client.SetHost(kLoopback);
    client.SetActive(true);
    PosixPeer next = listener.Accept();
    QVERIFY(next.Send("ok"));
    QStringList tail;
    if (openAfter)
        tail << "disconnect";
    tail << "connecting"
         << "connect"
         << "read";
    // Compares only the entries added after the row's own, so they must come in exactly this
    // order.
    QTRY_COMPARE(log_->Entries().mid(events.size()), tail);
    QCOMPARE(texts_.last(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(tst_ThrowingHandlers)
#include "tst_throwinghandlers.moc"
