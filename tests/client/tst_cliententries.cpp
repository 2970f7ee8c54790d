// The client's log tells when each received text came: every row of it shows the time of arrival
// as its tool tip and as its description to a screen reader; the text stays as it came.
#include "ClientFixture.h"

#include "EntryFactsProbe.h"
#include "LogEntryFacts.h"
#include "TApplication.h"
#include "TLogBox.h"

#include <QDateTime>

using platform::LogEntryFacts;
using Probe = testsupport::EntryFactsProbe;

class ClientEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }
    void init() {
        LogEntryFacts::FixClock(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)).toSecsSinceEpoch());
    }
    void cleanup() { LogEntryFacts::FixClock(std::nullopt); }

    void receivedTextTellsItsTime_data();
    void receivedTextTellsItsTime();
};

void ClientEntriesTest::receivedTextTellsItsTime_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("logged");

    QTest::newRow("one line") << QByteArray("hello") << "hello\n";
    QTest::newRow("line breaks: every row the same time") << QByteArray("a\r\nb\nc") << "a\nb\nc\n";
}

void ClientEntriesTest::receivedTextTellsItsTime() {
    QFETCH(QByteArray, sent);
    QFETCH(QString, logged);
    testsupport::PosixListener listener;
    clienttest::ClientFixture client;
    testsupport::PosixPeer server = client.ConnectTo(listener);
    platform::TLogBox* log = client.form.Memo1;

    QVERIFY(server.Send(sent));
    QTRY_COMPARE(log->Text(), logged);
    const std::vector<Probe::Band> bands = Probe::Bands(log);
    QCOMPARE(Probe::Words(bands), QStringList{"09:05:07"});
    QVERIFY(bands.front().height >= int(logged.count(u'\n')) * (log->fontMetrics().height() - 1));
    QCOMPARE(Probe::Shown(log, QPoint(5, bands.front().Middle())), "09:05:07");
    QCOMPARE(Probe::DescriptionAt(log, 0), "09:05:07");
}

QTEST_MAIN(ClientEntriesTest)
#include "tst_cliententries.moc"
