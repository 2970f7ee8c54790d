// The connection dialog takes an IPv6 address, with or without brackets, as it takes a dotted
// IPv4 address; the client then connects to a server on the IPv6 loopback.
#include "ClientFixture.h"

#include "LoopbackAddresses.h"
#include "TApplication.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"

#include <sys/socket.h>
#include <unistd.h>

using clienttest::ClientFixture;
using clienttest::State;
using testsupport::PosixPeer;

class ClientFamiliesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    void hostEntryOfEitherFamily_data();
    void hostEntryOfEitherFamily();
};

void ClientFamiliesTest::hostEntryOfEitherFamily_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("server");

    QTest::newRow("IPv6 address") << QStringLiteral("::1") << QByteArray("::1");
    QTest::newRow("IPv6 address in brackets") << QStringLiteral("[::1]") << QByteArray("::1");
    QTest::newRow("dotted IPv4 address") << QStringLiteral("127.0.0.1") << QByteArray("127.0.0.1");
}

void ClientFamiliesTest::hostEntryOfEitherFamily() {
    QFETCH(QString, host);
    QFETCH(QByteArray, server);
    // The listener takes only its own family, so a connection proves which address was used.
    const int listener = testsupport::ListenOn(server, 0);
    const std::uint16_t port = testsupport::LocalPortOf(listener);
    ClientFixture client;

    client.ConnectThroughDialog(host, QString::number(port));

    QTRY_COMPARE(client.form.ConnectionState(), State::Connected);
    QCOMPARE(client.form.StatusBar1->SimpleText(), QStringLiteral("和服务器已经建立连接！"));
    QCOMPARE(client.form.ClientSocket1->Socket()->RemoteAddress(), QString::fromLatin1(server));
    QVERIFY(!client.dialog.isVisible());
    QVERIFY(client.boxes.boxes.isEmpty());
    PosixPeer accepted(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    ::close(listener);
    QVERIFY(accepted.Send("hello"));
    QTRY_VERIFY(client.form.Memo1->Text().contains("hello"));
}

QTEST_MAIN(ClientFamiliesTest)
#include "tst_clientfamilies.moc"
