// The server window with clients over IPv6 and IPv4 in one run: one listener takes both, and the
// list's tool tips show each client's address as its family writes it.
#include "ServerWindows.h"

#include "LoopbackAddresses.h"
#include "TApplication.h"
#include "TLogBox.h"

#include <QTest>
#include <QTreeWidget>

using testsupport::ConnectTo;
using testsupport::LocalPortOf;
using testsupport::PosixPeer;
using testsupport::ServerWindows;

class tst_ServerFamilies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void clientsOfBothFamiliesListedWithTheirAddresses();
};

void tst_ServerFamilies::clientsOfBothFamiliesListedWithTheirAddresses() {
    ServerWindows windows;
    QVERIFY(windows.ListenThroughDialog(QStringLiteral("0")));
    const std::uint16_t port = windows.ListeningPort();

    PosixPeer overIPv6(ConnectTo("::1", port));
    QTRY_COMPARE(windows.ClientEntries(), QStringList({"Client Socket1"}));
    PosixPeer overIPv4(ConnectTo("127.0.0.1", port));
    QTRY_COMPARE(windows.ClientEntries(), QStringList({"Client Socket1", "Client Socket2"}));

    // An IPv4 client shows dotted, never in its IPv6 form ::ffff:127.0.0.1. The tool tip goes on
    // with the client's code set.
    QTreeWidgetItem* computers = windows.Form1.RootNode;
    const auto address = [computers](int client) {
        return computers->child(client)->toolTip(0).section(QStringLiteral(" · "), 0, 0);
    };
    QCOMPARE(address(0), QStringLiteral("[::1]:%1").arg(LocalPortOf(overIPv6.Handle())));
    QCOMPARE(address(1), QStringLiteral("127.0.0.1:%1").arg(LocalPortOf(overIPv4.Handle())));

    // Both exchange lines as any client does.
    QVERIFY(overIPv6.Send("six"));
    QVERIFY(overIPv4.Send("four"));
    QTRY_VERIFY(windows.Form1.Memo1->Text().contains("six") && windows.Form1.Memo1->Text().contains("four"));
    QVERIFY(windows.boxes.boxes.isEmpty());
}

QTEST_MAIN(tst_ServerFamilies)
#include "tst_serverfamilies.moc"
