// The text the log box keeps: one line per append, line breaks inside a text, any character kept
// literally, and the memory bound that drops the oldest lines behind one marker line.
#include "DroppedMarker.h"
#include "LogLines.h"
#include "TApplication.h"
#include "TLogBox.h"

#include <QTest>

using platform::LogLines;
using platform::TLogBox;

namespace {

using testkit::kDroppedMarker;

// Builds a line of count copies of one character; the bound tests use it to make lines of an exact
// size.
QString Repeated(QChar character, qsizetype count) {
    return QString(count, character);
}

} // namespace

// QTest runs the private slots in the order they are declared, and fills each test that has a
// _data partner once per row.
class tst_LogText : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this once before any other slot, so every TLogBox below is made after the
    // application is configured.
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void appendedTextIsKeptExactly_data();
    void appendedTextIsKeptExactly();
    void clearEmptiesAndAppendsStartAfresh();
    void boundDropsOldestLines_data();
    void boundDropsOldestLines();
    void defaultBoundIs64MiBOfText();
    void entriesKnowTheirFirstLine_data();
    void entriesKnowTheirFirstLine();
};

void tst_LogText::appendedTextIsKeptExactly_data() {
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("lines");

    // Built from a QChar, because a NUL inside a string literal would end the text there.
    const QString nul = QString(QChar(u'\0'));
    // A high and a low surrogate kept apart by x, so neither makes a pair; the expected text holds
    // them unchanged.
    const QString loneSurrogates = QString(QChar(0xD800)) + u'x' + QChar(0xDC00);
    QTest::newRow("nothing") << QStringList() << QString() << qint64(0);
    QTest::newRow("one text") << QStringList{"hello"} << "hello\n" << qint64(1);
    QTest::newRow("texts in order") << QStringList{"first", "second"} << "first\nsecond\n" << qint64(2);
    QTest::newRow("empty text is an empty line") << QStringList{"a", "", "b"} << "a\n\nb\n" << qint64(3);
    QTest::newRow("line breaks inside")
        << QStringList{"first\nsecond\n\nfourth"} << "first\nsecond\n\nfourth\n"
        << qint64(4);
    // The first text's own trailing break ends an empty line of its own, so two appends give three
    // lines.
    QTest::newRow("text ending in a break") << QStringList{"a\n", "b"} << "a\n\nb\n" << qint64(3);
    // Two breaks split one text into three empty lines, each ended by a break in Text.
    QTest::newRow("only breaks") << QStringList{"\n\n"} << "\n\n\n" << qint64(3);
    // CR LF is one break, not two, so the text has four lines and CR never reaches Text.
    QTest::newRow("CR LF, lone CR and LF each one break") << QStringList{"a\r\nb\rc\nd"} << "a\nb\nc\nd\n"
                                                          << qint64(4);
    QTest::newRow("markup stays literal")
        << QStringList{"<b>x</b> <img src=x> &amp; %s%n"} << "<b>x</b> <img src=x> &amp; %s%n\n"
        << qint64(1);
    QTest::newRow("NUL bytes") << QStringList{nul + "a" + nul + nul} << nul + "a" + nul + nul + "\n"
                               << qint64(1);
    QTest::newRow("invalid characters")
        << QStringList{loneSurrogates, QString(QChar(0xFFFD))} << loneSurrogates + "\n" + QChar(0xFFFD) + "\n"
        << qint64(2);
    // The marker's words appended as ordinary text are kept, because under the default bound
    // nothing is dropped.
    QTest::newRow("Chinese and the marker's own text")
        << QStringList{QStringLiteral("收到信息：你好"), kDroppedMarker}
        << QStringLiteral("收到信息：你好\n") + kDroppedMarker + "\n"
        << qint64(2);
}

void tst_LogText::appendedTextIsKeptExactly() {
    QFETCH(QStringList, appends);
    QFETCH(QString, text);
    QFETCH(qint64, lines);

    TLogBox box;
    for (const QString& append : appends)
        box.AppendLine(append);
    QCOMPARE(box.Text(), text);
    // Length is in UTF-16 units with every line's break counted, so it equals the expected text's
    // size.
    QCOMPARE(box.Length(), text.size());
    QCOMPARE(box.LineCount(), lines);
}

void tst_LogText::clearEmptiesAndAppendsStartAfresh() {
    TLogBox box;
    QCOMPARE(box.SelectedText(), QString()); // nothing is there to select yet
    // With a 40-byte bound the appends drop lines, so Clear must also remove the marker: the box
    // after it holds only again.
    box.SetMaxBytes(40);
    for (int i = 0; i < 10; ++i)
        box.AppendLine(QStringLiteral("line%1").arg(i));
    box.SelectAll();
    box.Clear();
    QCOMPARE(box.Text(), QString());
    QCOMPARE(box.Length(), 0);
    QCOMPARE(box.SelectedText(), QString());
    box.AppendLine("again");
    QCOMPARE(box.Text(), "again\n");
}

// What a bound must be to hold exactly these lines: two bytes a UTF-16 code unit, line break
// included, and the fixed cost of each line.
static qint64 BytesOf(const QStringList& lines) {
    qint64 bytes = 0;
    for (const QString& line : lines)
        bytes += (line.size() + 1) * 2 + LogLines::kLineBytes;
    return bytes;
}

void tst_LogText::boundDropsOldestLines_data() {
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QString>("text");

    auto lines = [](int from, int to) {
        QStringList result;
        for (int i = from; i <= to; ++i)
            result.append(QStringLiteral("line%1").arg(i));
        return result;
    };
    // Joined and ended with a break, in the form Text gives back.
    auto kept = [&](int from, int to) { return lines(from, to).join(u'\n') + u'\n'; };
    const QString marker = kDroppedMarker + u'\n';
    const qint64 fiveLines = BytesOf(lines(1, 5)); // or the marker and three lines
    const QString giant = Repeated(u'x', 300);

    QTest::newRow("exactly at the bound") << fiveLines << lines(1, 5) << kept(1, 5);
    QTest::newRow("one line over") << fiveLines << lines(1, 6) << marker + kept(4, 6);
    QTest::newRow("dropping again keeps one marker") << fiveLines << lines(1, 9) << marker + kept(7, 9);
    QTest::newRow("one text with breaks")
        << fiveLines << QStringList{lines(1, 6).join(u'\n')} << marker + kept(4, 6);
    // Only the marker and one line fit, so each new line pushes out the one before and line4 is
    // kept.
    QTest::newRow("bound fits the marker and one line")
        << BytesOf({kDroppedMarker, "line1"}) << lines(1, 4) << marker + kept(4, 4);
    // The older line goes behind the marker, and the giant line stays whole even though the two
    // together are over the bound.
    QTest::newRow("newest line alone above the bound is kept whole")
        << fiveLines << QStringList{"line1", giant} << marker + giant + u'\n';
    QTest::newRow("only line above the bound: nothing older to drop")
        << fiveLines << QStringList{giant} << giant + u'\n';
    const QString chinese = QStringLiteral("一二三四五六七八九十").repeated(2);
    // Each of the 20 characters is one UTF-16 unit, so the bound built by BytesOf holds both lines
    // and nothing is dropped.
    QTest::newRow("Chinese counts two bytes a character")
        << BytesOf({chinese, "ab"}) << QStringList{chinese, "ab"} << chinese + "\nab\n";
    QTest::newRow("a flood of empty lines is bounded too")
        << fiveLines << QStringList{QString(1000, u'\n')} << marker + QString(4, u'\n');
}

void tst_LogText::boundDropsOldestLines() {
    QFETCH(qint64, maxBytes);
    QFETCH(QStringList, appends);
    QFETCH(QString, text);

    TLogBox box;
    box.SetMaxBytes(maxBytes);
    for (const QString& append : appends)
        box.AppendLine(append);
    QCOMPARE(box.Text(), text);
    QCOMPARE(box.Length(), text.size());
    // Every kept line, marker included, ends with one break, so counting the breaks gives the line
    // count.
    QCOMPARE(box.LineCount(), text.count(u'\n'));
}

// The default bound: 64 MiB, counted as UTF-16 with the fixed cost of each line.
void tst_LogText::defaultBoundIs64MiBOfText() {
    // Each line with its break and its cost takes exactly 2 MiB.
    constexpr qsizetype kLine = 1024 * 1024 - 1 - LogLines::kLineBytes / 2;
    TLogBox box;
    // With the 64 MiB bound, 32 lines of 2 MiB fill it exactly, so none is dropped. Line i is made
    // of the letter a plus i mod 26.
    for (int i = 0; i < 32; ++i)
        box.AppendLine(Repeated(QChar(u'a' + i % 26), kLine));
    QCOMPARE(box.Length(), 32 * (kLine + 1));
    QVERIFY(!box.Text().startsWith(kDroppedMarker));

    box.AppendLine("newest");
    const QString text = box.Text();
    QVERIFY(text.startsWith(kDroppedMarker + u'\n' + Repeated(u'b', kLine) + u'\n'));
    QVERIFY(text.endsWith(Repeated(u'f', kLine) + "\nnewest\n"));
    QCOMPARE(box.LineCount(), 1 + 31 + 1);
}

void tst_LogText::entriesKnowTheirFirstLine_data() {
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QStringList>("appends");
    // Each flag is true where a kept line is the first line of an appended text.
    QTest::addColumn<QList<bool>>("startsEntry"); // for each kept line

    // The default bound is far above these few lines, so nothing is dropped.
    const qint64 unbounded = LogLines::kDefaultMaxBytes;
    QTest::newRow("a line per entry") << unbounded << QStringList{"a", "b"} << QList<bool>{true, true};
    QTest::newRow("a peer's line break continues its entry")
        << unbounded << QStringList{QStringLiteral("收到信息：x\n发送信息：y"), "z"}
        << QList<bool>{true, false, true};
    QTest::newRow("every kind of break continues it")
        << unbounded << QStringList{"a\r\nb\rc\nd"} << QList<bool>{true, false, false, false};
    QTest::newRow("empty lines too") << unbounded << QStringList{"\n\n"} << QList<bool>{true, false, false};
    // The bound drops the entry's first line: what is left still continues an entry, below the
    // marker, which is the box's own line.
    QTest::newRow("entry cut by the bound")
        << (qint64(kDroppedMarker.size() + 1) * 2 + LogLines::kLineBytes) + (7 * 2 + LogLines::kLineBytes)
        << QStringList{QStringLiteral("first\nsecond\n发送信息：")} << QList<bool>{true, false};
}

void tst_LogText::entriesKnowTheirFirstLine() {
    QFETCH(qint64, maxBytes);
    QFETCH(QStringList, appends);
    QFETCH(QList<bool>, startsEntry);

    LogLines lines;
    lines.SetMaxBytes(maxBytes);
    for (const QString& append : appends)
        lines.Append(append);
    // The marker counts as starting an entry. In the cut row, the bound holds the marker plus 7
    // units; the last line, 5 characters and its break, fits, and second does not.
    QList<bool> kept;
    for (qint64 id = lines.FirstLine(); id < lines.EndLine(); ++id)
        kept.append(lines.StartsEntry(id));
    QCOMPARE(kept, startsEntry);
}

QTEST_MAIN(tst_LogText)
#include "tst_logtext.moc"
