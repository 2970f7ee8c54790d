// The client's log tells when each received text came: every row of it shows the time of arrival
// as its tool tip and as its description to a screen reader; the text stays as it came.
#include "ClientWindows.h"

#include "EntryFactsProbe.h"
#include "FixedWallClock.h"
#include "TApplication.h"
#include "TLogBox.h"

#include <QDateTime>
#include <QTest>

using Probe = testsupport::EntryFactsProbe;

namespace {

// The stand-in calendar moves on between the connect, the text's arrival and the look at the
// entry: only the arrival's time may show.
const QDateTime kConnect(QDate(2026, 12, 15), QTime(9, 4, 40));
const QDateTime kArrival(QDate(2026, 12, 15), QTime(9, 5, 7));
const QDateTime kLook(QDate(2026, 12, 15), QTime(9, 11, 58));

void SetClock(const QDateTime& time) {
    testsupport::FixWallClock(time.toSecsSinceEpoch());
}

} // namespace

class tst_ClientEntries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }
    void init() { SetClock(kConnect); }
    void cleanup() { testsupport::FixWallClock(std::nullopt); }

    void receivedTextTellsItsTime_data();
    void receivedTextTellsItsTime();
};

void tst_ClientEntries::receivedTextTellsItsTime_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("logged");

    QTest::newRow("one line") << QByteArray("hello") << "hello\n";
    QTest::newRow("line breaks: every row the same time") << QByteArray("a\r\nb\nc") << "a\nb\nc\n";
}

void tst_ClientEntries::receivedTextTellsItsTime() {
    QFETCH(QByteArray, sent);
    QFETCH(QString, logged);
    testsupport::PosixListener listener;
    testsupport::ClientWindows client;
    testsupport::PosixPeer server = client.ConnectTo(listener);
    platform::TLogBox* log = client.Form1.Memo1;

    SetClock(kArrival);
    QVERIFY(server.Send(sent));
    QTRY_COMPARE(log->Text(), logged);
    SetClock(kLook);
    const std::vector<Probe::Band> bands = Probe::Bands(log);
    QCOMPARE(Probe::Words(bands), QStringList{"09:05:07"});
    QVERIFY(bands.front().height >= int(logged.count(u'\n')) * (log->fontMetrics().height() - 1));
    QCOMPARE(Probe::Shown(log, QPoint(5, bands.front().Middle())), "09:05:07");
    QCOMPARE(Probe::DescriptionAt(log, 0), "09:05:07");
}

QTEST_MAIN(tst_ClientEntries)
#include "tst_cliententries.moc"
