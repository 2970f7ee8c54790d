// The listening component on real loopback connections, with plain POSIX sockets as the clients.

#include "CoreProgram.h"
#include "FailureOf.h"
#include "HandlerGuard.h"
#include "LineExchange.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using platform::TCustomWinSocket;
using platform::TServerSocket;
using testsupport::FailureOf;
using testsupport::PosixPeer;
using testsupport::SocketEvents;

namespace {

enum class PeerEnd { Close, Reset, ShutdownWrite };

std::uint16_t LocalPortOf(const PosixPeer& peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(peer.Handle(), reinterpret_cast<sockaddr*>(&address), &length);
    // Reads the port the system bound for the client end; the server reports the same number as
    // that connection's RemotePort, which the tests compare against.
    return ntohs(address.sin_port);
}

// Gives the system's message for an errno value, used to build the error texts the tests expect
// word for word.
QString SystemText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// ASCII bytes whose position can be read back from their value, so that reordering shows.
QByteArray Pattern(qsizetype size) {
    // Left uninitialized because the loop below writes every byte. Values stay between '0' and
    // '0'+74, so all are printable ASCII: i=0 gives '0', i=1 gives '7', and i=11 gives (77 % 75) =
    // 2, so '2'. The i/4093 term shifts the cycle by one every 4093 bytes, so equal windows at
    // different offsets do not repeat.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('0' + (i * 7 + i / 4093) % 75);
    return bytes;
}

} // namespace

// Each test gets a fresh listening component and event log from init(). The handlers write into
// the log, and the expected entry lists check both the order of the handlers and whether the
// socket was open when each one ran.
class tst_ServerSocket : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void acceptRunsClientConnectThenAccept();
    void connectionsListedInAcceptOrder();
    void readTakesAllPendingBytesAsOneText_data();
    void readTakesAllPendingBytesAsOneText();
    void sentLinesReachThePeerAsTheirBytes_data();
    void sentLinesReachThePeerAsTheirBytes();
    void peerEndRunsDisconnectOnceAndReleases_data();
    void peerEndRunsDisconnectOnceAndReleases();
    void portChangeWhileListening();
    void deactivatingClosesConnectionsWithoutHandlers();
    void bindFailureNamesBind();
    void freedComponentClosesWithoutHandlers();
    void bytesForAPeerThatDoesNotReadAreSentInOrderLater();
    void failedSendClosesThenReports_data();
    void failedSendClosesThenReports();
    void connectionClosedInsideItsOwnReadHandler_data();
    void connectionClosedInsideItsOwnReadHandler();
    void connectionReleasedDuringANestedEventLoop();

private:
    std::uint16_t Listen();
    PosixPeer ConnectAccepted();
    std::shared_ptr<TCustomWinSocket> Newest() const;

    // Records the handler notes in the order they ran; with Merged failures, the failure reports
    // appear among them as "report: ..." entries, as the expected lists show.
    std::unique_ptr<SocketEvents> log_;
    std::unique_ptr<TServerSocket> server_;
    // Texts taken by the read handler, one entry per run.
    QStringList texts_;
};

void tst_ServerSocket::initTestCase() {
    testsupport::StartAsProgram(QStringLiteral("server"));
}

void tst_ServerSocket::init() {
    log_ = std::make_unique<SocketEvents>(SocketEvents::Failures::Merged);
    server_ = std::make_unique<TServerSocket>();
    texts_.clear();
    // Each note also says whether the socket was open at that moment, so "connect" alone means the
    // handler saw an open connection.
    server_->OnClientConnect = [this](TCustomWinSocket* socket) {
        log_->Note(socket->Connected() ? "connect" : "connect (not open)");
    };
    server_->OnAccept = [this](TCustomWinSocket* socket) {
        log_->Note(socket->Connected() ? "accept" : "accept (not open)");
    };
    server_->OnClientRead = [this](TCustomWinSocket* socket) {
        texts_.append(common::ReadPendingText(socket));
        log_->Note("read");
    };
    server_->OnClientDisconnect = [this](TCustomWinSocket* socket) {
        log_->Note(socket->Connected() ? "disconnect (still open)" : "disconnect");
    };
}

void tst_ServerSocket::cleanup() {
    // The component goes first, while the log that its handlers write to still exists.
    server_.reset();
    log_.reset();
}

std::uint16_t tst_ServerSocket::Listen() {
    // Port 0 lets the system pick a free port; Port() keeps reporting 0, and LocalPort() gives the
    // chosen one.
    server_->SetPort(0);
    server_->SetActive(true);
    return std::uint16_t(server_->LocalPort());
}

PosixPeer tst_ServerSocket::ConnectAccepted() {
    // The accept count is taken before connecting, so the wait below passes only for this new
    // connection, even when earlier peers exist.
    const int accepted = log_->Count("accept");
    PosixPeer peer = PosixPeer::Connect(std::uint16_t(server_->LocalPort()));
    // QTRY_COMPARE returns from the enclosing function on failure, which needs a void function, so
    // it runs inside a lambda here.
    [&] { QTRY_COMPARE(log_->Count("accept"), accepted + 1); }();
    return peer;
}

std::shared_ptr<TCustomWinSocket> tst_ServerSocket::Newest() const {
    const auto connections = server_->Connections();
    // The back of Connections() is the most recently accepted connection, as
    // connectionsListedInAcceptOrder checks; null when there is none.
    return connections.empty() ? nullptr : connections.back();
}

void tst_ServerSocket::acceptRunsClientConnectThenAccept() {
    Listen();
    QVERIFY(server_->Active());
    QVERIFY(server_->LocalPort() > 0);
    const PosixPeer peer = ConnectAccepted();

    // The client-connect handler runs before the accept handler, and both already see an open
    // socket.
    QCOMPARE(log_->Entries(), QStringList({"connect", "accept"}));
    QCOMPARE(server_->ActiveConnections(), 1);
    QCOMPARE(Newest()->RemoteAddress(), QStringLiteral("127.0.0.1"));
    // The server's view of the remote port must match the port the client side was bound to.
    QCOMPARE(Newest()->RemotePort(), int(LocalPortOf(peer)));
}

void tst_ServerSocket::connectionsListedInAcceptOrder() {
    Listen();
    std::vector<PosixPeer> peers;
    for (int i = 0; i < 3; ++i)
        peers.push_back(ConnectAccepted());

    const auto connections = server_->Connections();
    // Each ConnectAccepted waits for its accept before the next connect starts, so list position i
    // must belong to peer i.
    QCOMPARE(connections.size(), std::size_t(3));
    for (std::size_t i = 0; i < peers.size(); ++i)
        QCOMPARE(connections[i]->RemotePort(), int(LocalPortOf(peers[i])));
}

void tst_ServerSocket::readTakesAllPendingBytesAsOneText_data() {
    QTest::addColumn<QByteArrayList>("sends");
    QTest::addColumn<QString>("text");

    QTest::newRow("one word") << QByteArrayList{"hello"} << QStringLiteral("hello");
    QTest::newRow("ab then cd before a read") << QByteArrayList{"ab", "cd"} << QStringLiteral("abcd");
    // Neither CR LF nor a lone LF is translated on the way in.
    QTest::newRow("line breaks pass unchanged")
        << QByteArrayList{"one\r\ntwo\n", "three"} << QStringLiteral("one\r\ntwo\nthree");
    // Multi-byte characters must come back whole and unchanged after decoding.
    QTest::newRow("Chinese text") << QByteArrayList{"收到信息"} << QStringLiteral("收到信息");
}

void tst_ServerSocket::readTakesAllPendingBytesAsOneText() {
    QFETCH(QByteArrayList, sends);
    QFETCH(QString, text);
    Listen();
    PosixPeer peer = ConnectAccepted();

    // All sends land in the server's receive queue before the event loop runs again.
    for (const QByteArray& bytes : sends)
        QVERIFY(peer.Send(bytes));

    // Both sends were already queued, so one read handler run takes them together, for example
    // "ab" and "cd" as the single text "abcd".
    QTRY_COMPARE(texts_.size(), 1);
    QCOMPARE(texts_.front(), text);
    // Nothing else was pending: no further read report follows.
    QTest::qWait(100);
    QCOMPARE(texts_.size(), 1);
}

void tst_ServerSocket::sentLinesReachThePeerAsTheirBytes_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("one line") << QStringList{"hello"} << QByteArray("hello");
    QTest::newRow("ab then cd run together") << QStringList{"ab", "cd"} << QByteArray("abcd");
    // SendLine adds no line break, so an empty line puts zero bytes on the wire and adds zero to
    // the count.
    QTest::newRow("empty line puts nothing on the wire") << QStringList{""} << QByteArray();
    QTest::newRow("empty between lines adds nothing") << QStringList{"a", "", "b"} << QByteArray("ab");
}

void tst_ServerSocket::sentLinesReachThePeerAsTheirBytes() {
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, wire);
    Listen();
    PosixPeer peer = ConnectAccepted();

    int taken = 0;
    for (const QString& line : lines)
        taken += common::SendLine(Newest().get(), line);

    // The counts that SendLine returns must add up to exactly the bytes the peer receives.
    QCOMPARE(taken, int(wire.size()));
    // Waiting the full time proves that nothing beyond the expected bytes is sent.
    QCOMPARE(peer.ReceiveFor(300), wire);
}

void tst_ServerSocket::peerEndRunsDisconnectOnceAndReleases_data() {
    QTest::addColumn<PeerEnd>("end");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("close") << PeerEnd::Close << QStringList{"disconnect"};
    QTest::newRow("shutdown of writing") << PeerEnd::ShutdownWrite << QStringList{"disconnect"};
    // A reset is a closure too: the error event, the close, then the report.
    const QString code = QString::number(ECONNRESET);
    QTest::newRow("reset") << PeerEnd::Reset
                           << QStringList{"error disconnect " + code, "disconnect",
                                          "report: Asynchronous socket error " + code};
}

void tst_ServerSocket::peerEndRunsDisconnectOnceAndReleases() {
    QFETCH(PeerEnd, end);
    QFETCH(QStringList, after);
    // Only this test and the failed-send test install an error handler; it logs the error event
    // together with its code.
    server_->OnClientError = [this](TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        log_->NoteError(event, code);
    };
    Listen();
    PosixPeer peer = ConnectAccepted();
    // A weak reference does not keep the connection alive, so expired() below shows that the
    // component released its last hold on it.
    std::weak_ptr<TCustomWinSocket> connection = Newest();

    if (end == PeerEnd::Close)
        peer.Close();
    else if (end == PeerEnd::Reset)
        peer.Reset();
    else
        peer.ShutdownWrite();

    // Waits for the first disconnect; the full entry comparison after the pause rules out a second
    // one.
    QTRY_COMPARE(log_->Count("disconnect"), 1);
    // Long enough for a repeated report of the same closure to show.
    QTest::qWait(100);
    QCOMPARE(log_->Entries(), QStringList({"connect", "accept"}) + after);
    QCOMPARE(server_->ActiveConnections(), 0);
    QVERIFY(connection.expired());
}

void tst_ServerSocket::portChangeWhileListening() {
    const std::uint16_t port = Listen();
    PosixPeer first = ConnectAccepted();
    const QString refused = QStringLiteral("Can't change value while socket is active");

    // Port is the value given (0), not the port the system chose: writing the chosen one is a change.
    QCOMPARE(FailureOf([&] { server_->SetPort(port); }), refused);
    // Writing the current value while active counts as no change and raises nothing.
    QCOMPARE(FailureOf([&] { server_->SetPort(0); }), QString());
    QCOMPARE(server_->Port(), 0);
    // The refused write left the listener on the port it already had.
    QCOMPARE(server_->LocalPort(), int(port));
    // The listener and its connection went on untouched.
    PosixPeer second = ConnectAccepted();
    QCOMPARE(server_->ActiveConnections(), 2);

    // Once inactive, the port may be changed; the restart then binds the given port explicitly.
    server_->SetActive(false);
    server_->SetPort(port);
    server_->SetActive(true);
    QCOMPARE(FailureOf([&] { server_->SetPort(port); }), QString());
    // After the restart Port() equals the bound port, so only a different value (port + 1) is
    // refused.
    QCOMPARE(FailureOf([&] { server_->SetPort(port + 1); }), refused);
    QCOMPARE(server_->Port(), int(port));
}

void tst_ServerSocket::deactivatingClosesConnectionsWithoutHandlers() {
    const std::uint16_t port = Listen();
    PosixPeer first = ConnectAccepted();
    PosixPeer second = ConnectAccepted();

    server_->SetActive(false);

    QVERIFY(!server_->Active());
    QCOMPARE(server_->ActiveConnections(), 0);
    // Both client ends see the closure, even though no disconnect handler ran.
    QVERIFY(first.WaitForClose());
    QVERIFY(second.WaitForClose());
    // Deactivation closes the connections without running OnClientDisconnect for them.
    QCOMPARE(log_->Count("disconnect"), 0);

    // A restarted listener takes the same port at once, although its old connections linger.
    server_->SetPort(port);
    server_->SetActive(true);
    QCOMPARE(server_->LocalPort(), int(port));
    // The new listener must actually accept on the reused port.
    ConnectAccepted();
}

void tst_ServerSocket::bindFailureNamesBind() {
    // Holds the port open so that the server's bind must fail with EADDRINUSE.
    const testsupport::PosixListener occupant;
    server_->SetPort(occupant.Port());

    // The failure message carries the system's text, the code and the name of the call that
    // failed.
    QCOMPARE(FailureOf([&] { server_->SetActive(true); }),
             QStringLiteral("Windows socket error: %1 (%2), on API 'bind'")
                 .arg(SystemText(EADDRINUSE))
                 .arg(EADDRINUSE));
    // A failed bind leaves the component inactive, with no local port.
    QVERIFY(!server_->Active());
    QCOMPARE(server_->LocalPort(), 0);
}

void tst_ServerSocket::freedComponentClosesWithoutHandlers() {
    Listen();
    PosixPeer peer = ConnectAccepted();
    // This shared hold keeps the connection object alive after its component is destroyed.
    const auto kept = Newest();

    server_.reset();

    QVERIFY(peer.WaitForClose());
    QCOMPARE(log_->Count("disconnect"), 0);
    // A connection that outlives its component is closed and ignores sends.
    QVERIFY(!kept->Connected());
    // A send on the orphaned connection reports zero bytes taken.
    QCOMPARE(common::SendLine(kept.get(), QStringLiteral("late")), 0);
}

void tst_ServerSocket::bytesForAPeerThatDoesNotReadAreSentInOrderLater() {
    constexpr qsizetype kChunk = 1024 * 1024;
    constexpr int kMaxChunks = 14; // well within the bound, far beyond what loopback buffers hold
    Listen();
    PosixPeer peer = ConnectAccepted();
    const auto connection = Newest();

    const QByteArray payload = Pattern(kChunk * kMaxChunks);
    int chunks = 0;
    // Sends 1 MiB chunks until the connection has started keeping bytes and at least 4 chunks have
    // gone, with a cap of 14. For example, if bytes are first kept after chunk 2, the loop still
    // runs to chunk 4.
    while (chunks < kMaxChunks && (connection->QueuedBytes() == 0 || chunks < 4)) {
        // Pattern bytes are ASCII, so each character maps to one byte and SendLine must report
        // exactly kChunk.
        const QString line = QString::fromLatin1(payload.mid(chunks * kChunk, kChunk));
        QCOMPARE(common::SendLine(connection.get(), line), int(kChunk));
        ++chunks;
    }
    QVERIFY2(connection->QueuedBytes() > 0, "the system took everything; nothing was kept");

    // The peer only starts reading now, so everything beyond what the system buffers must have
    // been held by the connection.
    const QByteArray received = peer.ReceiveAtLeast(chunks * kChunk, 20000);
    QCOMPARE(received.size(), chunks * kChunk);
    // Matching the pattern prefix proves the held bytes went out in order, after the ones the
    // system took directly.
    QVERIFY(received == payload.left(chunks * kChunk));
    // The queue drains without any further send call.
    QTRY_COMPARE(connection->QueuedBytes(), std::size_t(0));
    QVERIFY(connection->Connected());
    // Keeping bytes back is not a failure, so no report is logged.
    QCOMPARE(log_->Reports(), 0);
}

void tst_ServerSocket::failedSendClosesThenReports_data() {
    QTest::addColumn<bool>("peerResets");
    QTest::addColumn<int>("code");

    QTest::newRow("peer has reset") << true << ECONNRESET;
    // A peer that never reads must not exhaust memory: past the bound a send counts as failed.
    QTest::newRow("kept bytes over the bound") << false << ENOBUFS;
}

// A failed send: the error event, then the close with its disconnect handler, then the report.
void tst_ServerSocket::failedSendClosesThenReports() {
    QFETCH(bool, peerResets);
    QFETCH(int, code);
    constexpr qsizetype kChunk = 1024 * 1024;
    server_->OnClientError = [this](TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        log_->NoteError(event, code);
    };
    Listen();
    PosixPeer peer = ConnectAccepted();
    const auto connection = Newest();
    if (peerResets) {
        // Waits until the server's end of the socket is readable, which here means the reset has
        // arrived, before any send is tried.
        peer.Reset();
        // Wait, without running the event loop, until the reset has reached the connection, so
        // that the send and not a notification finds it.
        pollfd entry{connection->SocketHandle(), POLLIN, 0};
        QCOMPARE(::poll(&entry, 1, 5000), 1);
    }

    // 1 MiB per send; up to 64 sends allows 64 MiB in all.
    const QString line(kChunk, u'x');
    qsizetype taken = 0;
    // The loop stops as soon as the connection closes. Each send runs under HandlerGuard::Run, and
    // the expected log below shows the send failure arriving as a report after the disconnect.
    for (int i = 0; i < 64 && connection->Connected(); ++i)
        platform::HandlerGuard::Run([&] { taken += common::SendLine(connection.get(), line); });

    QVERIFY(!connection->Connected());
    if (!peerResets)
        QVERIFY(taken >= qsizetype(TCustomWinSocket::kSendQueueLimit));
    // Closing drops whatever bytes were still kept.
    QCOMPARE(connection->QueuedBytes(), std::size_t(0));
    QCOMPARE(log_->Entries(),
             QStringList({"connect", "accept", QStringLiteral("error send %1").arg(code), "disconnect",
                          QStringLiteral("report: Windows socket error: %1 (%2), on API 'send'")
                              .arg(SystemText(code))
                              .arg(code)}));
    QCOMPARE(server_->ActiveConnections(), 0);
}

void tst_ServerSocket::connectionClosedInsideItsOwnReadHandler_data() {
    QTest::addColumn<bool>("deactivate");
    QTest::addColumn<QStringList>("events");

    // Closing a connection from inside its own handler runs its disconnect handler; deactivating
    // the whole component does not.
    QTest::newRow("connection closed") << false << QStringList{"connect", "accept", "disconnect", "closed"};
    QTest::newRow("component deactivated") << true << QStringList{"connect", "accept", "closed"};
}

void tst_ServerSocket::connectionClosedInsideItsOwnReadHandler() {
    QFETCH(bool, deactivate);
    QFETCH(QStringList, events);
    Listen();
    PosixPeer peer = ConnectAccepted();
    // The replacement captures by reference, so it reads the row's deactivate flag and reaches the
    // component through server_.
    server_->OnClientRead = [&](TCustomWinSocket* socket) {
        texts_.append(common::ReadPendingText(socket));
        if (deactivate)
            server_->SetActive(false);
        else
            socket->Close();
        // The connection is closed and released by its component, yet still safe to use here.
        log_->Note(socket->Connected() ? "still open" : "closed");
        // A read after the close yields an empty text, the second entry that texts_ expects.
        texts_.append(common::ReadPendingText(socket));
    };

    QVERIFY(peer.Send("bye"));

    QVERIFY(peer.WaitForClose());
    QCOMPARE(log_->Entries(), events);
    QCOMPARE(texts_, QStringList({"bye", ""}));
    QCOMPARE(server_->ActiveConnections(), 0);
}

// A handler that opens a modal box runs a nested event loop, which dispatches socket
// notifications while the handler is still on the stack.
void tst_ServerSocket::connectionReleasedDuringANestedEventLoop() {
    Listen();
    PosixPeer first = ConnectAccepted();
    PosixPeer second = ConnectAccepted();
    // The raw pointer only identifies the first connection; it is compared, never dereferenced.
    const TCustomWinSocket* firstConnection = server_->Connections().front().get();
    bool nested = false;
    server_->OnClientRead = [&](TCustomWinSocket* socket) {
        texts_.append(common::ReadPendingText(socket));
        // Only the first connection's first read opens the nested loop; the nested flag keeps a
        // later read from opening another.
        if (socket != firstConnection || nested)
            return;
        nested = true;
        QEventLoop loop;
        bool released = false;
        // Replaces the disconnect handler while the nested loop runs, so the closure of the first
        // connection is both noted and flagged.
        server_->OnClientDisconnect = [&](TCustomWinSocket*) {
            log_->Note("disconnect");
            released = true;
        };
        QTimer poll;
        // The loop quits once the first connection is released and the second connection's text
        // has been read, which makes two texts.
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (released && texts_.size() == 2)
                loop.quit();
        });
        poll.start(10);
        // Ends the nested loop after 5 s if those two events never happen.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        // Both events come from outside while this handler is still on the stack, so only the
        // nested loop can dispatch them.
        first.Close();
        QVERIFY(second.Send("from second"));
        loop.exec();
        // Back in the handler of a connection that the nested loop has closed and released.
        texts_.append(common::ReadPendingText(socket));
        log_->Note(socket->Connected() ? "still open" : "closed");
    };

    QVERIFY(first.Send("from first"));

    QTRY_COMPARE(log_->Count("closed"), 1);
    // The empty third text is the read made after the nested loop returned.
    QCOMPARE(texts_, QStringList({"from first", "from second", ""}));
    QCOMPARE(log_->Entries(),
             QStringList({"connect", "accept", "connect", "accept", "disconnect", "closed"}));
    // Only the first connection is gone; the second remains listed and open.
    QCOMPARE(server_->ActiveConnections(), 1);
    QVERIFY(second.Send("again"));
    // The second connection keeps being read after the nesting ends.
    QTRY_COMPARE(texts_.size(), 4);
    QCOMPARE(texts_.back(), QStringLiteral("again"));
}

QTEST_GUILESS_MAIN(tst_ServerSocket)
#include "tst_serversocket.moc"
