// Why the client's last attempt or connection ended, as its status line's tool tip and the
// screen reader's description of it tell, each cause brought about for real: a port nobody
// listens on, a listener whose queue is full, a server that closes, resets or cannot take a send,
// and (through the test's stand-in resolver and connect) names that do not resolve and networks
// that cannot be reached. The status line keeps its own text throughout.
#include "ClientWindows.h"
#include "Loopback.h"
#include "SystemSeams.h"

#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QPlainTextEdit>
#include <QtTest>
#include <netdb.h>
#include <poll.h>

using testsupport::ClientWindows;
using State = testsupport::ClientState;
using testsupport::PosixListener;
using testsupport::PosixPeer;

namespace {

enum class Cause {
    Refused,
    NameNotFound,
    ResolverDown,
    NoAnswer,
    NetworkUnreachable,
    HostUnreachable,
    EveryAddressRefused,
    ServerCloses,
    ServerResets,
    SendFails,
    UserDisconnects,
};

// A listener whose queue of pending connections is full, so the system drops further attempts.
struct FullListener {
    PosixListener listener{0};
    PosixPeer filler = PosixPeer::Connect(listener.Port());
};

// Waits, without letting the client's event loop run, until the reset has reached its socket.
bool ResetArrived(int fd) {
    pollfd watched{fd, 0, 0};
    return ::poll(&watched, 1, 5000) == 1 && (watched.revents & (POLLERR | POLLHUP));
}

// What the user does or the peer does to bring the cause about; returns the host and port the
// tool tip names.
QString BringAbout(Cause cause, ClientWindows& client, PosixListener& listener, FullListener& full,
                   PosixPeer& server) {
    const QString unused = QString::number(testkit::FreePort());
    switch (cause) {
    case Cause::Refused:
        client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), unused);
        return QStringLiteral("127.0.0.1:") + unused;
    case Cause::NameNotFound:
        seams::FailLookup("nowhere.lan", EAI_NONAME);
        client.ConnectThroughDialog(QStringLiteral("nowhere.lan"), unused);
        return QStringLiteral("nowhere.lan");
    case Cause::ResolverDown:
        seams::FailLookup("chat.lan", EAI_AGAIN);
        client.ConnectThroughDialog(QStringLiteral("chat.lan"), unused);
        return QStringLiteral("chat.lan");
    case Cause::NoAnswer:
        client.Form1.ClientSocket1->ConnectTimeoutMs = 500;
        client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(full.listener.Port()));
        return QStringLiteral("127.0.0.1:%1").arg(full.listener.Port());
    case Cause::NetworkUnreachable:
    case Cause::HostUnreachable:
        seams::FailConnect("192.0.2.1", cause == Cause::NetworkUnreachable ? ENETUNREACH : EHOSTUNREACH,
                           seams::When::Later);
        client.ConnectThroughDialog(QStringLiteral("192.0.2.1"), QStringLiteral("4000"));
        return QStringLiteral("192.0.2.1:4000");
    case Cause::EveryAddressRefused:
        seams::SetAddresses("twice.lan", {"127.0.0.1", "127.0.0.2"});
        client.ConnectThroughDialog(QStringLiteral("twice.lan"), unused);
        return QStringLiteral("twice.lan:") + unused;
    default:
        break;
    }
    server = client.ConnectTo(listener);
    const QString place = QStringLiteral("127.0.0.1:%1").arg(listener.Port());
    switch (cause) {
    case Cause::ServerCloses:
        server.Close();
        break;
    case Cause::ServerResets:
        server.Reset();
        break;
    case Cause::SendFails:
        client.Form1.Memo2->setPlainText(QStringLiteral("hello"));
        server.Reset();
        if (!ResetArrived(client.Form1.ClientSocket1->Socket()->SocketHandle()))
            return QStringLiteral("(the reset never arrived)");
        client.Form1.SpeedButton3Click();
        break;
    default:
        client.Form1.SpeedButton2->click();
    }
    return place;
}

} // namespace

Q_DECLARE_METATYPE(Cause)

class tst_ClientEndings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }
    void cleanup() { seams::Reset(); }

    void toolTipTellsWhy_data();
    void toolTipTellsWhy();
    void toolTipFollowsTheAttempt();
};

void tst_ClientEndings::toolTipTellsWhy_data() {
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QString>("why"); // %1 is the host and port, or the host alone

    QTest::newRow("connection refused") << Cause::Refused << "%1 拒绝连接：那里没有服务器在监听这个端口";
    QTest::newRow("name not found") << Cause::NameNotFound << "找不到主机“%1”";
    QTest::newRow("resolver does not answer")
        << Cause::ResolverDown << "暂时查不到主机“%1”：域名服务器没有回应";
    QTest::newRow("no answer in time") << Cause::NoAnswer << "%1 在0.5秒内没有应答";
    QTest::newRow("network unreachable") << Cause::NetworkUnreachable << "网络不通，到不了 %1";
    QTest::newRow("host unreachable") << Cause::HostUnreachable << "到不了主机 %1：主机不可达";
    QTest::newRow("every address of a name refused")
        << Cause::EveryAddressRefused << "%1 拒绝连接：那里没有服务器在监听这个端口（2个地址都试过了）";
    QTest::newRow("server closes") << Cause::ServerCloses << "服务器 %1 关闭了连接";
    QTest::newRow("server resets") << Cause::ServerResets << "服务器 %1 重置了连接";
    // The rest of the text is the system's own for the error, in the locale's language.
    QTest::newRow("send fails") << Cause::SendFails << "向服务器 %1 发送失败：";
    QTest::newRow("user disconnects") << Cause::UserDisconnects << "你断开了与服务器 %1 的连接";
}

void tst_ClientEndings::toolTipTellsWhy() {
    QFETCH(Cause, cause);
    QFETCH(QString, why);
    ClientWindows client;
    PosixListener listener;
    FullListener full;
    PosixPeer server;

    const QString place = BringAbout(cause, client, listener, full, server);

    QTRY_COMPARE_WITH_TIMEOUT(client.Form1.ConnectionState(), State::Disconnected, 10000);
    QCOMPARE(client.Form1.StatusBar1->SimpleText(), QStringLiteral("已断开和服务器的连接！"));
    const QString hint = client.Form1.StatusBar1->toolTip();
    if (cause == Cause::SendFails)
        QVERIFY2(hint.startsWith(why.arg(place)) && hint.size() > why.arg(place).size(), qPrintable(hint));
    else
        QCOMPARE(hint, why.arg(place));
    QCOMPARE(client.Form1.StatusBar1->accessibleDescription(), hint);
    QVERIFY2(client.boxes.boxes.isEmpty(), qPrintable(client.boxes.Texts().join(u'|')));
}

// While an attempt is under way the tool tip names where it goes; a new attempt replaces the
// reason the last one gave.
void tst_ClientEndings::toolTipFollowsTheAttempt() {
    ClientWindows client;
    FullListener full;
    client.Form1.ClientSocket1->ConnectTimeoutMs = 60000;
    client.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(full.listener.Port()));
    QTRY_COMPARE(client.Form1.ConnectionState(), State::Opening);
    QCOMPARE(client.Form1.StatusBar1->toolTip(),
             QStringLiteral("正在连接 127.0.0.1:%1").arg(full.listener.Port()));

    PosixListener listener;
    PosixPeer server = client.ConnectTo(listener);
    QCOMPARE(client.Form1.StatusBar1->toolTip().section(u' ', 0, 1),
             QStringLiteral("已连接服务器 127.0.0.1:%1").arg(listener.Port()));
}

QTEST_MAIN(tst_ClientEndings)
#include "tst_clientendings.moc"
