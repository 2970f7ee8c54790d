// Faults of the server and of the network seen in the client's window: the commands, the status
// line and the log afterwards, and that a later connection still works.

#include "ClientWindows.h"
#include "LoadScale.h"
#include "Loopback.h"
#include "PeerFaults.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QPlainTextEdit>
#include <QTest>
#include <optional>
#include <unistd.h>

using testsupport::ClientWindows;
using State = testsupport::ClientState;
using testsupport::PosixListener;
using testsupport::PosixPeer;

namespace {

// How an attempt to connect fails.
enum class AttemptFault { Refused, UnknownHost, NeverAnswers };

// The window shows Disconnected: "Connect" available, the others not, the status line says so.
void ExpectDisconnected(const client::TForm1& form) {
    QCOMPARE(form.ConnectionState(), State::Disconnected);
    QCOMPARE(form.StatusBar1->SimpleText(), QStringLiteral("已断开和服务器的连接！"));
    QVERIFY(form.SpeedButton1->isEnabled());
    QVERIFY(!form.SpeedButton2->isEnabled());
    QVERIFY(!form.SpeedButton3->isEnabled());
}

// The log holds the server's words, read in one or more reads, each a line of its own with text.
void ExpectReceived(const QString& log, const QString& words) {
    QVERIFY2(log.endsWith(u'\n') && !log.contains(QStringLiteral("\n\n")) && !log.startsWith(u'\n'),
             qPrintable(log));
    QCOMPARE(QString(log).remove(u'\n'), words);
}

// A later connection exchanges text both ways.
void ExpectNextConnectionWorks(ClientWindows& client) {
    PosixListener working;
    PosixPeer server = client.ConnectTo(working);
    QVERIFY(server.Send("after the fault"));
    QTRY_VERIFY(client.Form1.Memo1->Text().endsWith(QStringLiteral("after the fault\n")));
    client.Form1.Memo2->setPlainText(QStringLiteral("still here"));
    QTest::mouseClick(client.Form1.SpeedButton3, Qt::LeftButton);
    QCOMPARE(server.ReceiveAtLeast(10), QByteArray("still here"));
}

} // namespace

Q_DECLARE_METATYPE(AttemptFault)

class tst_ClientWindowFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAfterServerFault_data();
    void windowAfterServerFault();
    void windowAfterFailedAttempt_data();
    void windowAfterFailedAttempt();
};

void tst_ClientWindowFaults::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("client"));
}

void tst_ClientWindowFaults::windowAfterServerFault_data() {
    AddPeerFaultRows(QStringLiteral("server"), PeerFaultRows::WithoutTransferToPeer);
}

void tst_ClientWindowFaults::windowAfterServerFault() {
    QFETCH(PeerFault, fault);
    ClientWindows client;
    PosixListener listener;
    PosixPeer server = client.ConnectTo(listener);
    ApplyFault(fault, server);

    QTRY_COMPARE_WITH_TIMEOUT(client.Form1.ConnectionState(), State::Disconnected, 15000);
    ExpectDisconnected(client.Form1);
    const QString lastWords = QString::fromLatin1(LastWordsOf(fault));
    if (!lastWords.isEmpty())
        ExpectReceived(client.Form1.Memo1->Text(), lastWords);
    QVERIFY(client.boxes.boxes.isEmpty()); // the client suppresses every socket failure
    ExpectNextConnectionWorks(client);
}

void tst_ClientWindowFaults::windowAfterFailedAttempt_data() {
    QTest::addColumn<AttemptFault>("fault");
    QTest::newRow("connection refused") << AttemptFault::Refused;
    QTest::newRow("host cannot be found") << AttemptFault::UnknownHost;
    QTest::newRow("address never answers") << AttemptFault::NeverAnswers;
}

void tst_ClientWindowFaults::windowAfterFailedAttempt() {
    QFETCH(AttemptFault, fault);
    ClientWindows client;
    client.Form1.ClientSocket1->ConnectTimeoutMs = 500;
    std::optional<PosixListener> silent;
    std::vector<int> queued;
    const QString host =
        fault == AttemptFault::UnknownHost ? QStringLiteral("nothing.invalid") : QStringLiteral("127.0.0.1");
    std::uint16_t port = testkit::FreePort();
    if (fault == AttemptFault::NeverAnswers) {
        silent.emplace(0); // a queue of 0 holds one connection; the ones after it go unanswered
        port = silent->Port();
        for (int i = 0; i < 3; ++i)
            queued.push_back(testkit::StartLoopbackConnect(port));
    }
    client.ConnectThroughDialog(host, QString::number(port));

    QTRY_COMPARE_WITH_TIMEOUT(client.Form1.ConnectionState(), State::Disconnected, 15000);
    for (const int fd : queued)
        ::close(fd);
    ExpectDisconnected(client.Form1);
    QVERIFY(client.Form1.Memo1->Text().isEmpty());
    QVERIFY(client.boxes.boxes.isEmpty());
    ExpectNextConnectionWorks(client);
}

QTEST_MAIN(tst_ClientWindowFaults)
#include "tst_clientwindowfaults.moc"
