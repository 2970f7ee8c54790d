// The connection dialog takes an IPv6 address, with or without brackets, as it takes a dotted
// IPv4 address; the client then connects to a server on the IPv6 loopback.
#include "ClientWindows.h"

#include "LoopbackAddresses.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TStatusBar.h"

#include <QTest>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::ClientState;
using testsupport::ClientWindows;
using testsupport::PosixPeer;

class tst_ClientFamilies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    void hostEntryOfEitherFamily_data();
    void hostEntryOfEitherFamily();
};

void tst_ClientFamilies::hostEntryOfEitherFamily_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("server");

    QTest::newRow("IPv6 address") << QStringLiteral("::1") << QByteArray("::1");
    QTest::newRow("IPv6 address in brackets") << QStringLiteral("[::1]") << QByteArray("::1");
    QTest::newRow("dotted IPv4 address") << QStringLiteral("127.0.0.1") << QByteArray("127.0.0.1");
}

void tst_ClientFamilies::hostEntryOfEitherFamily() {
    QFETCH(QString, host);
    QFETCH(QByteArray, server);
    // The listener takes only its own family, so a connection proves which address was used.
    const int listener = testsupport::ListenOn(server, 0);
    const std::uint16_t port = testsupport::LocalPortOf(listener);
    ClientWindows client;

    client.ConnectThroughDialog(host, QString::number(port));

    QTRY_COMPARE(client.Form1.ConnectionState(), ClientState::Connected);
    QCOMPARE(client.Form1.StatusBar1->SimpleText(), QStringLiteral("和服务器已经建立连接！"));
    QCOMPARE(client.Form1.ClientSocket1->Socket()->RemoteAddress(), QString::fromLatin1(server));
    QVERIFY(!client.Form2.isVisible());
    QVERIFY(client.boxes.boxes.isEmpty());
    PosixPeer accepted(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    ::close(listener);
    QVERIFY(accepted.Send("hello"));
    QTRY_VERIFY(client.Form1.Memo1->Text().contains("hello"));
}

QTEST_MAIN(tst_ClientFamilies)
#include "tst_clientfamilies.moc"
