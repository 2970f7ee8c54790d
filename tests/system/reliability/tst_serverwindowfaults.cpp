// Faults of clients seen in the server's window: the list, the status line and the log afterwards,
// and that later traffic still works.

#include "PeerFaults.h"
#include "ServerWindows.h"
#include "TApplication.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

using testsupport::PosixPeer;
using testsupport::ServerWindows;

namespace {

const QString kReceivedPrefix = QStringLiteral("收到信息：");

// The log holds the peer's words, read in one or more reads, each an entry of its own with text.
void ExpectReceived(const QString& log, const QString& words) {
    QString received;
    for (const QString& entry : log.split(u'\n', Qt::SkipEmptyParts)) {
        QVERIFY2(entry.startsWith(kReceivedPrefix) && entry.size() > kReceivedPrefix.size(),
                 qPrintable(entry));
        received += entry.mid(kReceivedPrefix.size());
    }
    QCOMPARE(received, words);
}

} // namespace

class tst_ServerWindowFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAfterPeerFault_data();
    void windowAfterPeerFault();
};

void tst_ServerWindowFaults::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
}

void tst_ServerWindowFaults::windowAfterPeerFault_data() {
    AddPeerFaultRows(QStringLiteral("client"), PeerFaultRows::WithoutTransferToPeer);
}

void tst_ServerWindowFaults::windowAfterPeerFault() {
    QFETCH(PeerFault, fault);
    ServerWindows windows;
    windows.Listen();
    PosixPeer steady = windows.ConnectClient();
    PosixPeer faulty = windows.ConnectClient();
    ApplyFault(fault, faulty);

    QTRY_COMPARE_WITH_TIMEOUT(windows.ClientEntries(), QStringList{QStringLiteral("Client Socket1")}, 15000);
    QCOMPARE(windows.Status(), QStringLiteral("一个client断开连接！"));
    const QString lastWords = QString::fromLatin1(LastWordsOf(fault));
    if (!lastWords.isEmpty())
        ExpectReceived(windows.Form1.Memo1->Text(), lastWords);
    // The server has no error handler: a reset reaches the error report, at most once; a peer
    // that leaves in order is no failure and shows no box.
    if (EndsInOrder(fault))
        QVERIFY2(windows.boxes.boxes.isEmpty(), qPrintable(windows.boxes.Texts().join(u'|')));
    else
        QVERIFY(windows.boxes.boxes.size() <= 1);
    if (fault == PeerFault::HalfClose)
        QVERIFY(faulty.WaitForClose());

    QVERIFY(steady.Send("after the fault"));
    QTRY_VERIFY(windows.Form1.Memo1->Text().endsWith(QStringLiteral("收到信息：after the fault\n")));
    windows.Form1.Memo2->setPlainText(QStringLiteral("still here"));
    QTest::mouseClick(windows.Form1.SpeedButton1, Qt::LeftButton);
    QCOMPARE(steady.ReceiveAtLeast(10), QByteArray("still here"));
    PosixPeer next = windows.ConnectClient();
    QCOMPARE(windows.ClientEntries(),
             (QStringList{QStringLiteral("Client Socket1"), QStringLiteral("Client Socket3")}));
}

QTEST_MAIN(tst_ServerWindowFaults)
#include "tst_serverwindowfaults.moc"
