// Who sent each entry of the server's log, and when, with real clients on loopback: the tool tip on
// every row of an entry, the same words for a screen reader, the mark on the entries of the client
// selected in the list, and a text and a copy that the facts leave as they were.
#include "ServerWindows.h"

#include "EntryFactsProbe.h"
#include "FixedWallClock.h"
#include "TApplication.h"
#include "TLogBox.h"
#include "TMemo.h"

#include <QClipboard>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <vector>

namespace {

using testsupport::ServerWindows;
using Probe = testsupport::EntryFactsProbe;

// The stand-in calendar moves on between a client's connect, its text's arrival and the look at
// the entry: only the arrival's time may show.
const QDateTime kConnect(QDate(2026, 12, 15), QTime(14, 2, 51));
const QDateTime kArrival(QDate(2026, 12, 15), QTime(14, 3, 22));
const QDateTime kLook(QDate(2026, 12, 15), QTime(14, 7, 45));
const QString kArrivalShown = QStringLiteral("14:03:22");

void SetClock(const QDateTime& time) {
    testsupport::FixWallClock(time.toSecsSinceEpoch());
}

// What a received entry's tool tip says before its time.
QString SenderOf(int number, const testsupport::PosixPeer& peer) {
    return QStringLiteral("Client Socket%1 · ").arg(number) + peer.LocalAddress();
}

QTreeWidgetItem* ListEntry(ServerWindows& windows, const QString& name) {
    const auto found = windows.Form1.TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class tst_ServerEntries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }
    void init() { SetClock(kConnect); }
    void cleanup() { testsupport::FixWallClock(std::nullopt); }

    void everyRowOfAnEntryTellsItsFacts_data();
    void everyRowOfAnEntryTellsItsFacts();
    void clientsWithTheSameTextToldApart();
    void markFollowsTheSelection();
    void clientThatLeftKeepsItsName();
    void copiedTextIsTheTextAsItCame();
};

void tst_ServerEntries::everyRowOfAnEntryTellsItsFacts_data() {
    QTest::addColumn<int>("clients");
    QTest::addColumn<bool>("received"); // from the first client; otherwise sent with "SendMeg"
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("rows");       // at least
    QTest::addColumn<QString>("sentTo"); // the words of a sent entry before its time

    const QByteArray words = QByteArray("word ").repeated(40);
    QTest::newRow("received") << 1 << true << QByteArray("hello") << "收到信息：hello\n" << 1 << QString();
    QTest::newRow("received from one of three") << 3 << true << QByteArray("hello") << "收到信息：hello\n"
                                                << 1 << QString();
    QTest::newRow("received with line breaks: every row the same sender")
        << 2 << true << QByteArray("one\ntwo\r\nthree\rfour") << "收到信息：one\ntwo\nthree\nfour\n"
        << 4 << QString();
    QTest::newRow("received, wrapped into several rows")
        << 1 << true << words << "收到信息：" + QString::fromLatin1(words) + "\n"
        << 2 << QString();
    QTest::newRow("sent to one client") << 1 << false << QByteArray("hi") << "发送信息：hi\n"
                                        << 1 << "发送给1个客户机";
    QTest::newRow("sent to three clients") << 3 << false << QByteArray("hi") << "发送信息：hi\n"
                                           << 1 << "发送给3个客户机";
}

void tst_ServerEntries::everyRowOfAnEntryTellsItsFacts() {
    QFETCH(int, clients);
    QFETCH(bool, received);
    QFETCH(QByteArray, text);
    QFETCH(QString, logged);
    QFETCH(int, rows);
    QFETCH(QString, sentTo);
    ServerWindows windows;
    windows.Listen();
    std::vector<testsupport::PosixPeer> peers;
    for (int i = 0; i < clients; ++i)
        peers.push_back(windows.ConnectClient());
    platform::TLogBox* log = windows.Form1.Memo1;

    SetClock(kArrival);
    if (received) {
        QVERIFY(peers.front().Send(text));
    } else {
        windows.Form1.Memo2->setPlainText(QString::fromLatin1(text));
        windows.Form1.SpeedButton1Click();
    }
    QTRY_COMPARE(log->Text(), logged);
    SetClock(kLook);
    const QString expected = (received ? SenderOf(1, peers.front()) : sentTo) + " · " + kArrivalShown;

    // One band over all the entry's rows: each of them shows the same words.
    const std::vector<Probe::Band> bands = Probe::Bands(log);
    QCOMPARE(Probe::Words(bands), QStringList{expected});
    const int rowHeight = log->fontMetrics().height();
    QVERIFY2(bands.front().height >= rows * (rowHeight - 1),
             qPrintable(QString::number(bands.front().height)));
    QCOMPARE(Probe::Shown(log, QPoint(10, bands.front().top + bands.front().height - 2)), expected);

    // A screen reader that puts its caret on any line of the entry is told the same words.
    const QStringList lines = log->Text().split(u'\n');
    for (qsizetype i = 0, offset = 0; i + 1 < lines.size(); offset += lines[i].size() + 1, ++i)
        QCOMPARE(Probe::DescriptionAt(log, int(offset)), expected);
}

// The same words from two clients: only the facts tell them apart.
void tst_ServerEntries::clientsWithTheSameTextToldApart() {
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer first = windows.ConnectClient();
    testsupport::PosixPeer second = windows.ConnectClient();
    platform::TLogBox* log = windows.Form1.Memo1;

    SetClock(kArrival);
    QVERIFY(first.Send("ok"));
    QTRY_COMPARE(log->Text(), "收到信息：ok\n");
    SetClock(kArrival.addSecs(9));
    QVERIFY(second.Send("ok"));
    QTRY_COMPARE(log->Text(), "收到信息：ok\n收到信息：ok\n");
    SetClock(kLook);

    QCOMPARE(Probe::Words(Probe::Bands(log)),
             (QStringList{SenderOf(1, first) + " · " + kArrivalShown, SenderOf(2, second) + " · 14:03:31"}));
    QVERIFY(first.LocalAddress() != second.LocalAddress());
}

void tst_ServerEntries::markFollowsTheSelection() {
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer first = windows.ConnectClient();
    testsupport::PosixPeer second = windows.ConnectClient();
    platform::TLogBox* log = windows.Form1.Memo1;
    QTreeWidget* list = windows.Form1.TreeView1;
    const QString from[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY((i == 1 ? second : first).Send(from[i].toLatin1()));
        QTRY_COMPARE(log->Text().count(u'\n'), i + 1);
    }
    const std::vector<Probe::Band> bands = Probe::Bands(log);
    QCOMPARE(bands.size(), 3u);
    QCOMPARE(Probe::Marked(log, bands), (QList<bool>{false, false, false}));

    // The marked rows' text stays as it was and reads as well on the mark.
    list->setCurrentItem(ListEntry(windows, "Client Socket1"));
    QCOMPARE(Probe::Marked(log, bands), (QList<bool>{true, false, true}));
    QCOMPARE(Probe::MarkSpoils(log, SenderOf(1, first), bands).join(u'|'), QString());
    list->setCurrentItem(ListEntry(windows, "Client Socket2"));
    QCOMPARE(Probe::Marked(log, bands), (QList<bool>{false, true, false}));
    QCOMPARE(Probe::MarkSpoils(log, SenderOf(2, second), bands).join(u'|'), QString());

    // "SendMeg" still goes to every client, and its entry is nobody's.
    windows.Form1.Memo2->setPlainText("to all");
    windows.Form1.SpeedButton1Click();
    QCOMPARE(first.ReceiveAtLeast(6), QByteArray("to all"));
    QCOMPARE(second.ReceiveAtLeast(6), QByteArray("to all"));
    std::vector<Probe::Band> withSent = Probe::Bands(log);
    QCOMPARE(withSent.size(), 4u);
    QCOMPARE(Probe::Marked(log, withSent), (QList<bool>{false, true, false, false}));

    // A client's entries that come after it was selected are marked as they come.
    QVERIFY(second.Send("four"));
    QTRY_COMPARE(log->Text().count(u'\n'), 5);
    withSent = Probe::Bands(log);
    QCOMPARE(Probe::Marked(log, withSent), (QList<bool>{false, true, false, false, true}));
    QCOMPARE(Probe::MarkSpoils(log, SenderOf(2, second), withSent).join(u'|'), QString());

    list->setCurrentItem(windows.Form1.RootNode);
    QCOMPARE(Probe::Marked(log, withSent), (QList<bool>{false, false, false, false, false}));

    // When the selected client leaves, the mark follows what the list selects then.
    list->setCurrentItem(ListEntry(windows, "Client Socket1"));
    QCOMPARE(Probe::Marked(log, withSent), (QList<bool>{true, false, true, false, false}));
    first.Close();
    QTRY_COMPARE(windows.ClientEntries(), QStringList{"Client Socket2"});
    // The list chooses what is selected next (here the next client, or nothing): the mark is its.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    const bool secondSelected = !selected.isEmpty() && selected.first()->text(0) == "Client Socket2";
    const QList<bool> marked =
        secondSelected ? QList<bool>{false, true, false, false, true} : QList<bool>(5, false);
    QCOMPARE(Probe::Marked(log, withSent), marked);
}

// Names are never reused, so an entry keeps naming the client that sent it after the client left,
// however many come after it. The time is the system's.
void tst_ServerEntries::clientThatLeftKeepsItsName() {
    testsupport::FixWallClock(std::nullopt);
    ServerWindows windows;
    windows.Listen();
    platform::TLogBox* log = windows.Form1.Memo1;
    const QDateTime before = QDateTime::currentDateTime();
    QString leaver;
    {
        testsupport::PosixPeer first = windows.ConnectClient();
        leaver = SenderOf(1, first);
        QVERIFY(first.Send("bye"));
        QTRY_COMPARE(log->Text(), "收到信息：bye\n");
    }
    QTRY_COMPARE(windows.ClientEntries(), QStringList());
    testsupport::PosixPeer next = windows.ConnectClient();
    QVERIFY(next.Send("hi"));
    QTRY_COMPARE(log->Text(), "收到信息：bye\n收到信息：hi\n");
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList words = Probe::Words(Probe::Bands(log));
    QCOMPARE(words.size(), 2);
    QVERIFY2(words[0].startsWith(leaver + " · "), qPrintable(words[0]));
    QVERIFY2(words[1].startsWith(SenderOf(2, next) + " · "), qPrintable(words[1]));
    const QTime shown = QTime::fromString(words[0].sliced(leaver.size() + 3), QStringLiteral("HH:mm:ss"));
    QVERIFY2(shown.isValid(), qPrintable(words[0]));
    QVERIFY(shown >= before.time().addMSecs(-before.time().msec()) || before.date() != after.date());
    QVERIFY(shown <= after.time() || before.date() != after.date());
}

void tst_ServerEntries::copiedTextIsTheTextAsItCame() {
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer peer = windows.ConnectClient();
    platform::TLogBox* log = windows.Form1.Memo1;
    QVERIFY(peer.Send("first\r\nsecond"));
    QTRY_COMPARE(log->Text(), "收到信息：first\nsecond\n");
    windows.Form1.Memo2->setPlainText("third");
    windows.Form1.SpeedButton1Click();

    QApplication::clipboard()->clear();
    log->SelectAll();
    log->CopySelection();
    QCOMPARE(QApplication::clipboard()->text(), "收到信息：first\nsecond\n发送信息：third");
    QCOMPARE(log->Text(), "收到信息：first\nsecond\n发送信息：third\n");
}

QTEST_MAIN(tst_ServerEntries)
#include "tst_serverentries.moc"
