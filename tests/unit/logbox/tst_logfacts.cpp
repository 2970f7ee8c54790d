// What the log box keeps of an entry beside its text: whom it is from and when. Every row of the
// entry tells them; the kept lines name their senders through a table whose words count toward the
// log's bound and go with the last line that names them.
#include "DroppedMarker.h"
#include "EntryFactsProbe.h"
#include "LogEntryFacts.h"
#include "LogLines.h"
#include "ShownLogBox.h"
#include "TApplication.h"

#include <QDateTime>
#include <QSet>
#include <QToolTip>

using platform::LogEntryFacts;
using platform::LogLines;
using platform::LogSenders;
using Probe = testsupport::EntryFactsProbe;

namespace {

const qint64 kTime = QDateTime(QDate(2026, 12, 15), QTime(14, 3, 22)).toSecsSinceEpoch();
using testkit::kDroppedMarker;

// What the bound costs for a line of this many characters, a sender of these words, the marker.
constexpr qint64 LineBytes(qint64 size) {
    return (size + 1) * 2 + LogLines::kLineBytes;
}
constexpr qint64 SenderBytes(qint64 size) {
    return size * 2 + LogSenders::kSenderBytes;
}
const qint64 kMarkerBytes = LineBytes(kDroppedMarker.size());

// An entry as appended: its text and whom it is from.
struct Append {
    QString text;
    QString sender;
};

} // namespace

Q_DECLARE_METATYPE(QList<Append>)

class tst_LogFacts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void rowsTellTheirEntrysFacts();
    void keptLinesNameTheirSenders_data();
    void keptLinesNameTheirSenders();
};

// Each band of rows shows the facts of its own entry and no other's; an entry without facts shows
// no tool tip.
void tst_LogFacts::rowsTellTheirEntrysFacts() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine("no facts");
    shown.box.AppendLine("one line", {"A", kTime});
    shown.box.AppendLine("two\nlines", {"B", kTime});
    shown.box.AppendLine("time only", {{}, kTime});
    shown.box.AppendLine("sender only", {"C", 0});

    const std::vector<Probe::Band> bands = Probe::Bands(&shown.box);
    QCOMPARE(Probe::Words(bands), (QStringList{"", "A · 14:03:22", "B · 14:03:22", "14:03:22", "C"}));
    // The two lines of B: twice the rows of A's one line, give or take a pixel of rounding.
    QVERIFY(qAbs(bands[2].height - 2 * bands[1].height) <= 1);
    QCOMPARE(Probe::Shown(&shown.box, QPoint(5, bands[2].Middle())), "B · 14:03:22");
    Probe::Shown(&shown.box, QPoint(5, bands[0].Middle()));
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(shown.box.Text(), "no facts\none line\ntwo\nlines\ntime only\nsender only\n");
}

void tst_LogFacts::keptLinesNameTheirSenders_data() {
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QList<Append>>("appends");
    QTest::addColumn<QStringList>("kept"); // each kept line and its sender: "line|sender"

    const qint64 unbounded = LogLines::kDefaultMaxBytes;
    QTest::newRow("every line of an entry")
        << unbounded << QList<Append>{{"a\r\nb", "S"}, {"c", {}}} << QStringList{"a|S", "b|S", "c|"};
    // Lines longer than the marker, so that the marker and two of them fit where three do not.
    const QString longer[] = {QString(20, u'1'), QString(20, u'2'), QString(20, u'3')};
    QTest::newRow("an entry cut by the bound keeps its sender")
        << kMarkerBytes + 2 * LineBytes(20) + SenderBytes(1)
        << QList<Append>{{longer[0] + '\n' + longer[1] + '\n' + longer[2], "S"}}
        << QStringList{kDroppedMarker + "|", longer[1] + "|S", longer[2] + "|S"};
    // A dropped sender's place is taken by a new one; the lines still kept name theirs.
    QTest::newRow("places of dropped senders reused")
        << kMarkerBytes + 2 * (LineBytes(2) + SenderBytes(1))
        << QList<Append>{{"a1", "A"}, {"b1", "B"}, {"c1", "C"}, {"d1", "D"}, {"e1", "E"}}
        << QStringList{kDroppedMarker + "|", "d1|D", "e1|E"};
    QTest::newRow("one sender's words kept once")
        << kMarkerBytes + 3 * LineBytes(2) + SenderBytes(1)
        << QList<Append>{{"a1", "A"}, {"a2", "A"}, {"a3", "A"}} << QStringList{"a1|A", "a2|A", "a3|A"};
    // Three lines and two long senders fit; the third sender's words push out the first entry.
    const QString name(500, u'n');
    const qint64 threeLinesTwoSenders = kMarkerBytes + 3 * LineBytes(3) + 2 * SenderBytes(501);
    QTest::newRow("without senders three lines fit")
        << threeLinesTwoSenders << QList<Append>{{"ab1", {}}, {"ab2", {}}, {"ab3", {}}}
        << QStringList{"ab1|", "ab2|", "ab3|"};
    QTest::newRow("senders' words count toward the bound")
        << threeLinesTwoSenders
        << QList<Append>{{"ab1", name + "1"}, {"ab2", name + "2"}, {"ab3", name + "3"}}
        << QStringList{kDroppedMarker + "|", "ab2|" + name + "2", "ab3|" + name + "3"};
}

void tst_LogFacts::keptLinesNameTheirSenders() {
    QFETCH(qint64, maxBytes);
    QFETCH(QList<Append>, appends);
    QFETCH(QStringList, kept);

    LogLines lines;
    lines.SetMaxBytes(maxBytes);
    for (const Append& append : appends)
        lines.Append(append.text, {append.sender, kTime});
    QStringList found;
    QSet<QString> named;
    for (qint64 id = lines.FirstLine(); id < lines.EndLine(); ++id) {
        const LogEntryFacts facts = lines.FactsOf(id);
        found.append(lines.Line(id) + u'|' + facts.sender);
        named.insert(facts.sender);
        QCOMPARE(facts.time, facts.sender.isEmpty() && lines.Line(id) == kDroppedMarker ? 0 : kTime);
    }
    QCOMPARE(found, kept);
    // A sender no kept line names is gone from the table.
    for (const Append& append : appends)
        QCOMPARE(lines.FindSender(append.sender) != LogSenders::kNobody,
                 named.contains(append.sender) && !append.sender.isEmpty());
}

QTEST_MAIN(tst_LogFacts)
#include "tst_logfacts.moc"
