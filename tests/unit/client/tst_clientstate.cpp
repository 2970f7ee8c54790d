// The client's connection states as the user sees them (commands and status line), and every
// way between them, against real loopback peers.
#include "ClientWindows.h"

#include "Loopback.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using testsupport::ClientWindows;
using State = testsupport::ClientState;
using testsupport::PosixListener;
using testsupport::PosixPeer;

namespace {

// How the attempt or the connection goes.
enum class Route {
    Connect,
    Refused,
    UnknownHost,
    TimedOut,
    ServerCloses,
    ServerResets,
    UserDisconnectsByButton,
    UserDisconnectsByMenu,
};

// What each state shows: the flag, the commands and the status line.
void VerifyShows(const client::TForm1& form, State state) {
    // A failing QCOMPARE here returns only from this helper, not from the test that called it; the
    // failure is still recorded for the running test, and the caller carries on with its next
    // line.
    QCOMPARE(form.ConnectionState(), state);
    // Any state other than Connected counts as not connected. Idle, Opening and Disconnected are
    // all expected to show the flag and the socket off, the connect button on, and the disconnect
    // and send buttons off.
    const bool connected = state == State::Connected;
    QCOMPARE(form.ConnectedFlag, connected);
    QCOMPARE(form.ClientSocket1->Active(), connected);
    QCOMPARE(form.SpeedButton1->isEnabled(), !connected);
    QCOMPARE(form.SpeedButton2->isEnabled(), connected);
    QCOMPARE(form.SpeedButton3->isEnabled(), connected);
    // The three menu entries stay enabled in every state. Choosing Disconnect while not connected
    // has to be harmless instead, as openingWaitsAndDisconnectLeavesItAlone checks.
    for (const QAction* entry : {form.Connect1, form.Disconnect1, form.Exit1})
        QVERIFY(entry->isEnabled());
    // The array is indexed by the state's integer value, so its order must match the order of
    // ClientState's values. Its first entry, the empty text, is the one startUp expects for Idle.
    const QString status[] = {QString(), QStringLiteral("正在与服务器建立连接！"),
                              QStringLiteral("和服务器已经建立连接！"),
                              QStringLiteral("已断开和服务器的连接！")};
    QCOMPARE(form.StatusBar1->SimpleText(), status[int(state)]);
}

// A listener whose queue of pending connections is full, so the system drops further attempts
// and they stay in the making.
struct FullListener {
    PosixListener listener{0};
    // filler is built from listener.Port(), so listener must be declared first: members are
    // initialised in declaration order. The filler connection fills the queue, so the client's
    // later attempt finds no room.
    PosixPeer filler = PosixPeer::Connect(listener.Port());
};

} // namespace

// QTest::addColumn and QFETCH need these types registered with the meta-type system, or the data
// columns will not compile.
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(State)

class tst_ClientState : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    void startsIdle() {
        ClientWindows client;
        VerifyShows(client.Form1, State::Idle);
    }

    // Each route has its expected end state. Only Connect ends Connected; every other route,
    // whether it fails or ends a live connection, ends Disconnected.
    void transition_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<State>("expected");
        QTest::newRow("connect") << Route::Connect << State::Connected;
        QTest::newRow("refused") << Route::Refused << State::Disconnected;
        QTest::newRow("unknown host") << Route::UnknownHost << State::Disconnected;
        QTest::newRow("timed out") << Route::TimedOut << State::Disconnected;
        QTest::newRow("server closes") << Route::ServerCloses << State::Disconnected;
        QTest::newRow("server resets") << Route::ServerResets << State::Disconnected;
        QTest::newRow("user disconnects, tool button")
            << Route::UserDisconnectsByButton << State::Disconnected;
        QTest::newRow("user disconnects, menu") << Route::UserDisconnectsByMenu << State::Disconnected;
    }

    void transition() {
        QFETCH(Route, route);
        QFETCH(State, expected);
        // Every row builds both listeners and an empty peer. The first switch decides which
        // listener, if any, the client is pointed at.
        ClientWindows client;
        PosixListener listener;
        FullListener full;
        // peer is only assigned in the default branch. On the refused, unknown-host and timed-out
        // routes it stays empty, and the second switch leaves it untouched.
        PosixPeer peer;
        switch (route) {
        case Route::Refused:
            client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(testkit::FreePort()));
            break;
        case Route::UnknownHost:
            // Names under the .invalid domain never resolve, so the attempt fails at the lookup,
            // before any connection is tried.
            client.ConnectThroughDialog(QStringLiteral("no-such-host.invalid"), QStringLiteral("4000"));
            break;
        case Route::TimedOut:
            // Long enough that one slow pass cannot end the attempt before it is seen opening.
            client.Form1.ClientSocket1->ConnectTimeoutMs = 2000;
            // The full listener never lets this attempt through, so it can end only when
            // ConnectTimeoutMs runs out.
            client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(full.listener.Port()));
            // The test waits to see Opening first, so this row covers Opening ending in
            // Disconnected through the timeout and not through an immediate failure.
            QTRY_COMPARE(client.Form1.ConnectionState(), State::Opening);
            break;
        default:
            peer = client.ConnectTo(listener);
            QVERIFY(peer.IsOpen());
        }
        // The second switch acts only on a live connection. Rows that never connected fall through
        // to default and are judged by the final check alone.
        switch (route) {
        case Route::ServerCloses:
            peer.Close();
            break;
        case Route::ServerResets:
            // Nothing is sent afterwards: the reset alone must end the connection.
            peer.Reset();
            break;
        case Route::UserDisconnectsByButton:
            client.Form1.SpeedButton2->click();
            // WaitForClose proves that the client really closed its socket, and not just that the
            // buttons changed.
            QVERIFY(peer.WaitForClose());
            break;
        case Route::UserDisconnectsByMenu:
            client.Form1.Disconnect1->trigger();
            QVERIFY(peer.WaitForClose());
            break;
        default:
            break;
        }
        // QTRY_COMPARE keeps running the event loop until the values match or its timeout passes,
        // so socket notifications can arrive while it waits.
        QTRY_COMPARE(client.Form1.ConnectionState(), expected);
        VerifyShows(client.Form1, expected);
        // Every route must end without a message box. On failure, the message lists the texts of
        // any boxes that were shown, joined by "|".
        QVERIFY2(client.boxes.boxes.isEmpty(), qPrintable(client.boxes.Texts().join(u'|')));
    }

    void openingWaitsAndDisconnectLeavesItAlone() {
        ClientWindows client;
        FullListener full;
        client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(full.listener.Port()));
        QTRY_COMPARE(client.Form1.ConnectionState(), State::Opening);
        VerifyShows(client.Form1, State::Opening);

        // Disconnect chosen while opening changes nothing: the form stays Opening and the socket
        // stays in its Connecting stage.
        client.Form1.Disconnect1->trigger();
        VerifyShows(client.Form1, State::Opening);
        QCOMPARE(client.Form1.ClientSocket1->CurrentStage(), platform::TClientSocket::Stage::Connecting);

        // Room in the queue lets the system's next try of the same attempt through.
        PosixPeer first = full.listener.Accept();
        QVERIFY(first.IsOpen());
        // The timeout here is longer than QTRY_COMPARE's default, to leave time for the system's
        // next try to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(client.Form1.ConnectionState(), State::Connected, 10000);
        VerifyShows(client.Form1, State::Connected);
    }

    // One client goes through a refusal, a reset and a new connection in turn. Each ending must
    // leave it able to connect again.
    void connectsAgainAfterEachEnding() {
        ClientWindows client;
        client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(testkit::FreePort()));
        QTRY_COMPARE(client.Form1.ConnectionState(), State::Disconnected);

        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        QVERIFY(peer.IsOpen());
        peer.Reset();
        QTRY_COMPARE(client.Form1.ConnectionState(), State::Disconnected);

        PosixPeer again = client.ConnectTo(listener);
        QVERIFY(again.IsOpen());
        VerifyShows(client.Form1, State::Connected);
    }

    // While connected, neither the Exit button nor the Exit menu entry closes the window, and the
    // socket stays active. Once the client has disconnected, Exit1 hides the window.
    void exitEndsOnlyWhenNotConnected() {
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        client.Form1.SpeedButton4->click();
        client.Form1.Exit1->trigger();
        QVERIFY(client.Form1.isVisible());
        QVERIFY(client.Form1.ClientSocket1->Active());

        client.Form1.SpeedButton2->click();
        client.Form1.Exit1->trigger();
        QVERIFY(!client.Form1.isVisible());
    }

    void closeControlEndsEvenWhenConnected() {
        // client is held in a unique_ptr so it can be destroyed before peer is. The test can then
        // watch the peer see the close.
        auto client = std::make_unique<ClientWindows>();
        PosixListener listener;
        PosixPeer peer = client->ConnectTo(listener);
        QVERIFY(client->Form1.close());
        QVERIFY(!client->Form1.isVisible());
        // Freeing the window, as the end of the program does, closes its connection.
        client.reset();
        QVERIFY(peer.WaitForClose());
    }
};

QTEST_MAIN(tst_ClientState)
#include "tst_clientstate.moc"
