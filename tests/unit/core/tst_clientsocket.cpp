// The connecting component against plain POSIX listeners on loopback.

#include "CoreProgram.h"
#include "FailureOf.h"
#include "LineExchange.h"
#include "Loopback.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"

#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using platform::TClientSocket;
using platform::TCustomWinSocket;
using testsupport::FailureOf;
using testsupport::PosixListener;
using testsupport::PosixPeer;
using testsupport::SocketEvents;

namespace {

// How the accepted peer ends a connection: Close is expected to give the client only a disconnect,
// while Reset is expected to give an error with ECONNRESET first and then the disconnect.
enum class ServerEnd { Close, Reset };

// A resolver with no name server in reach may take its full time-outs to give up.
constexpr int kLookupMs = 30000;

} // namespace

// Each case gets a fresh client and event log from init, which cleanup frees again. The handlers
// add " (active)" to an event when Active() is true as it runs, so the log shows when Active
// changes relative to each handler.
class tst_ClientSocket : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensInStages_data();
    void opensInStages();
    void attemptThatFailsClosesTheSocket_data();
    void attemptThatFailsClosesTheSocket();
    void failureNotSuppressedIsReported_data();
    void failureNotSuppressedIsReported();
    void serverEndRunsDisconnect_data();
    void serverEndRunsDisconnect();
    void deactivatingRunsDisconnectBeforeReturning();
    void settingsRefusedWhileActive();
    void peerThatNeverAnswersTimesOut();
    void exchangesLinesBothWays();
    void freedComponentClosesWithoutHandlers();

private:
    PosixPeer Connected(PosixListener& listener);

    std::unique_ptr<SocketEvents> log_;
    std::unique_ptr<TClientSocket> client_;
    // When true, OnError sets the code to 0, and a failure then leaves no report.
    // failureNotSuppressedIsReported clears it so that the report shows.
    bool suppress_ = true;
    // The code OnError was given, taken before it is zeroed, so cases can fill in resolver codes
    // that depend on the system's setup.
    int lastCode_ = 0;
    // One entry for each OnRead call, holding the text that was pending at that moment.
    QStringList texts_;
};

// The program name set here is the title checked on the failure report in
// failureNotSuppressedIsReported.
void tst_ClientSocket::initTestCase() {
    testsupport::StartAsProgram(QStringLiteral("client"));
}

void tst_ClientSocket::init() {
    log_ = std::make_unique<SocketEvents>(SocketEvents::Failures::Merged);
    client_ = std::make_unique<TClientSocket>();
    suppress_ = true;
    lastCode_ = 0;
    texts_.clear();
    // Builds one handler per event name. The name pointer comes from a string literal, so
    // capturing it by value stays valid.
    const auto note = [this](const char* event) {
        return [this, event](TCustomWinSocket* socket) {
            // On failure, QVERIFY returns only from this handler, but the case is still marked
            // failed.
            QVERIFY(socket != nullptr);
            log_->Note(
                QStringLiteral("%1%2").arg(QLatin1String(event), client_->Active() ? " (active)" : ""));
        };
    };
    client_->OnConnecting = note("connecting");
    client_->OnConnect = note("connect");
    client_->OnDisconnect = note("disconnect");
    client_->OnRead = [this](TCustomWinSocket* socket) { texts_.append(common::ReadPendingText(socket)); };
    // The event is logged and its code kept before suppression could zero it.
    client_->OnError = [this](TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        log_->NoteError(event, code);
        lastCode_ = code;
        if (suppress_)
            code = 0;
    };
}

// The client goes first, so none of its handlers can run after log_ is gone.
void tst_ClientSocket::cleanup() {
    client_.reset();
    log_.reset();
}

PosixPeer tst_ClientSocket::Connected(PosixListener& listener) {
    client_->SetHost(QStringLiteral("127.0.0.1"));
    client_->SetPort(listener.Port());
    client_->SetActive(true);
    PosixPeer peer = listener.Accept();
    // QTRY_COMPARE returns without a value on failure, which a function returning PosixPeer cannot
    // do. The void lambda takes that return, and the case still fails.
    [&] { QTRY_COMPARE(log_->Count("connect (active)"), 1); }();
    return peer;
}

void tst_ClientSocket::opensInStages_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("dotted address") << QStringLiteral("127.0.0.1");
    QTest::newRow("host name") << QStringLiteral("localhost");
}

// Active stays false while the host is looked up and the connection is opened.
void tst_ClientSocket::opensInStages() {
    QFETCH(QString, host);
    PosixListener listener;
    client_->SetHost(host);
    client_->SetPort(listener.Port());

    // Right after SetActive(true) the stage is LookingUp even for a dotted address. No handler has
    // run yet, because OnConnecting arrives later through the event loop.
    client_->SetActive(true);
    QVERIFY(!client_->Active());
    QCOMPARE(client_->CurrentStage(), TClientSocket::Stage::LookingUp);
    QCOMPARE(log_->Entries(), QStringList());

    QTRY_COMPARE(log_->Entries(), QStringList({"connecting", "connect (active)"}));
    QVERIFY(client_->Socket()->Connected());
    QCOMPARE(client_->Socket()->RemoteAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(client_->Socket()->RemotePort(), int(listener.Port()));
    // Takes the connection queued at the listener, showing that the client reached it.
    QVERIFY(listener.Accept().IsOpen());
}

void tst_ClientSocket::attemptThatFailsClosesTheSocket_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("refused") << QStringLiteral("127.0.0.1")
                             << QStringList{"connecting",
                                            QStringLiteral("error connect %1").arg(ECONNREFUSED),
                                            "disconnect"};
    // The local stack refuses a connection to the broadcast address before sending anything, so
    // connect() fails at once; that outcome still arrives through the event loop.
    QTest::newRow("unreachable at once")
        << QStringLiteral("255.255.255.255")
        << QStringList{"connecting", QStringLiteral("error connect %1").arg(ENETUNREACH), "disconnect"};
    // The resolver's code for a name it cannot find depends on its setup; %code stands for it.
    QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid")
                                  << QStringList{"error lookup %code", "disconnect"};
}

void tst_ClientSocket::attemptThatFailsClosesTheSocket() {
    QFETCH(QString, host);
    QFETCH(QStringList, events);
    client_->SetHost(host);
    // The refused row needs a port with nothing listening. The other rows fail before any port is
    // used.
    client_->SetPort(testkit::FreePort());

    client_->SetActive(true);

    // Up to kLookupMs, because an unknown host may take the resolver's full time-outs.
    QTRY_COMPARE_WITH_TIMEOUT(log_->Count("disconnect"), 1, kLookupMs);
    // Long enough for a late or repeated report of the same attempt to show.
    QTest::qWait(100);
    // A non-zero code shows that OnError ran with a real failure. That code then stands in for
    // %code in the expected events.
    QVERIFY(lastCode_ != 0);
    QCOMPARE(log_->Entries(), events.replaceInStrings("%code", QString::number(lastCode_)));
    QVERIFY(!client_->Active());
    QCOMPARE(client_->CurrentStage(), TClientSocket::Stage::Idle);
    // The socket object outlives the failed attempt; it is only left unconnected.
    QVERIFY(client_->Socket() != nullptr);
    QVERIFY(!client_->Socket()->Connected());
}

void tst_ClientSocket::failureNotSuppressedIsReported_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("report");

    QTest::newRow("refused") << QStringLiteral("127.0.0.1")
                             << QStringLiteral("Asynchronous socket error %1").arg(ECONNREFUSED);
    QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid")
                                  << QStringLiteral(
                                         "Windows socket error: %text (%code), on API 'ASync Lookup'");
}

// The report is compared only after the run, since its text and code come from the resolver's
// answer.
void tst_ClientSocket::failureNotSuppressedIsReported() {
    QFETCH(QString, host);
    QFETCH(QString, report);
    suppress_ = false;
    client_->SetHost(host);
    client_->SetPort(testkit::FreePort());

    client_->SetActive(true);

    QTRY_COMPARE_WITH_TIMEOUT(log_->Reports(), 1, kLookupMs);
    // gai_strerror turns the lookup code into text. In the refused row there are no placeholders,
    // so both replacements do nothing.
    report.replace("%text", QString::fromLocal8Bit(gai_strerror(lastCode_)))
        .replace("%code", QString::number(lastCode_));
    const QStringList entries = log_->Entries();
    // Only the last two entries are compared, because what comes before them differs between rows.
    // For example, the refused row has "connecting" and an error first, while the unknown-host row
    // has only the lookup error.
    QCOMPARE(entries.mid(entries.size() - 2), QStringList({"disconnect", "report: " + report}));
    // Reported as a failure (the program's report makes of each an error box with this title).
    QCOMPARE(log_->Recorded().failures.front().title, QStringLiteral("client"));
}

void tst_ClientSocket::serverEndRunsDisconnect_data() {
    QTest::addColumn<ServerEnd>("end");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("close") << ServerEnd::Close << QStringList{"disconnect"};
    QTest::newRow("reset") << ServerEnd::Reset
                           << QStringList{QStringLiteral("error disconnect %1").arg(ECONNRESET),
                                          "disconnect"};
}

void tst_ClientSocket::serverEndRunsDisconnect() {
    QFETCH(ServerEnd, end);
    QFETCH(QStringList, events);
    PosixListener listener;
    PosixPeer server = Connected(listener);

    if (end == ServerEnd::Close)
        server.Close();
    else
        server.Reset();

    QTRY_COMPARE(log_->Count("disconnect"), 1);
    QTest::qWait(100); // long enough for a repeated report of the same closure to show
    QCOMPARE(log_->Entries(), QStringList({"connecting", "connect (active)"}) + events);
    QVERIFY(!client_->Active());
}

void tst_ClientSocket::deactivatingRunsDisconnectBeforeReturning() {
    PosixListener listener;
    PosixPeer server = Connected(listener);

    // OnDisconnect runs inside this call: the log is compared at once, with no wait.
    client_->SetActive(false);

    QCOMPARE(log_->Entries(), QStringList({"connecting", "connect (active)", "disconnect"}));
    QVERIFY(!client_->Active());
    QVERIFY(server.WaitForClose());
    // Setting the value it already has does nothing.
    client_->SetActive(false);
    QCOMPARE(log_->Count("disconnect"), 1);
}

void tst_ClientSocket::settingsRefusedWhileActive() {
    PosixListener listener;
    // The host is given in mixed case so that the checks below can set it again in other cases.
    client_->SetHost(QStringLiteral("LocalHost"));
    client_->SetPort(listener.Port());
    client_->SetActive(true);
    PosixPeer server = listener.Accept();
    QTRY_VERIFY(client_->Active());
    const QString refused = QStringLiteral("Can't change value while socket is active");

    QCOMPARE(FailureOf([&] { client_->SetHost(QStringLiteral("127.0.0.2")); }), refused);
    QCOMPARE(FailureOf([&] { client_->SetPort(listener.Port() + 1); }), refused);
    // A host differing only in case counts as unchanged. There is no failure, and the stored text
    // stays "LocalHost".
    QCOMPARE(FailureOf([&] { client_->SetHost(QStringLiteral("localhost")); }), QString());
    // Setting the port it already has is accepted while active.
    QCOMPARE(FailureOf([&] { client_->SetPort(listener.Port()); }), QString());
    QCOMPARE(client_->Host(), QStringLiteral("LocalHost"));
    QVERIFY(client_->Active());

    client_->SetActive(false);
    // Once inactive, the same change that was refused above is allowed.
    client_->SetHost(QStringLiteral("127.0.0.2"));
    QCOMPARE(client_->Host(), QStringLiteral("127.0.0.2"));
}

void tst_ClientSocket::peerThatNeverAnswersTimesOut() {
    // A listener that never accepts and whose queue is full drops further connection requests,
    // so an attempt to it neither succeeds nor is refused.
    PosixListener listener(0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i)
        queued.push_back(testkit::StartLoopbackConnect(listener.Port())); // left unanswered
    // A short time-out keeps this case quick; the attempt must end with ETIMEDOUT rather than
    // ECONNREFUSED.
    client_->ConnectTimeoutMs = 300;
    client_->SetHost(QStringLiteral("127.0.0.1"));
    client_->SetPort(listener.Port());

    client_->SetActive(true);

    QTRY_COMPARE(log_->Count("disconnect"), 1);
    // The queued connections are closed only after the outcome, so the queue stays full for the
    // whole attempt.
    for (int fd : queued)
        ::close(fd);
    QCOMPARE(log_->Entries(),
             QStringList({"connecting", QStringLiteral("error connect %1").arg(ETIMEDOUT), "disconnect"}));
    QVERIFY(!client_->Active());
}

void tst_ClientSocket::exchangesLinesBothWays() {
    PosixListener listener;
    PosixPeer server = Connected(listener);

    // Two sends before the client reads; the expected single entry "abcd" requires both to be
    // pending at one OnRead.
    QVERIFY(server.Send("ab"));
    QVERIFY(server.Send("cd"));
    QTRY_COMPARE(texts_, QStringList({"abcd"}));

    // SendLine gives back the number of bytes sent: 5 for "hello", and 0 for an empty text.
    QCOMPARE(common::SendLine(client_->Socket(), QStringLiteral("hello")), 5);
    QCOMPARE(common::SendLine(client_->Socket(), QString()), 0);
    // The peer receives exactly the five bytes, with nothing added after them.
    QCOMPARE(server.ReceiveFor(200), QByteArray("hello"));
}

void tst_ClientSocket::freedComponentClosesWithoutHandlers() {
    PosixListener listener;
    PosixPeer server = Connected(listener);

    // Freeing the component closes its connection without running OnDisconnect.
    client_.reset();

    QVERIFY(server.WaitForClose());
    QCOMPARE(log_->Count("disconnect"), 0);
}

// Runs the cases under a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(tst_ClientSocket)
#include "tst_clientsocket.moc"
