// Rows as a text box makes them: a line wraps at blanks at the box's width, only the width decides
// where a row ends, a word without a blank breaks anywhere; every row of an entry but its first is
// indented, so that nothing a peer sends starts at the margin; copying gives the text unchanged.
// The rows are read as a screen reader reads them, one display line at a time.
#include "ShownLogBox.h"
#include "TApplication.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>

namespace {

// Words of 1 to 12 letters with one blank between them, `size` characters in all.
QString Words(qsizetype size, quint32 seed = 7) {
    QRandomGenerator generator(seed);
    QString text;
    text.reserve(size);
    while (text.size() < size) {
        const int length = int(generator.bounded(1, 13));
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + generator.bounded(26));
        text += u' ';
    }
    text.truncate(size - 1);
    return text + u'z';
}

// Where a row may end: at blanks only, or anywhere the text allows (between Chinese characters,
// inside a word too long for a row).
enum class Breaks { AtBlanks, Anywhere };

QString TrimmedRight(QString text) {
    while (text.endsWith(u' ') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// What a row could have taken in from the next one: the next word when the row ends where the
// text may break, one character when it ends inside a word.
QString NextUnit(const QString& row, const QString& next) {
    const QString joined = row + next;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, joined);
    finder.setPosition(row.size());
    if (!finder.isAtBoundary()) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, next);
        return next.left(characters.toNextBoundary());
    }
    const qsizetype end = finder.toNextBoundary();
    return TrimmedRight(joined.mid(row.size(), (end < 0 ? joined.size() : end) - row.size()));
}

// Why the rows of the text [from, to) do not wrap as a text box wraps them, or nothing when they
// do: each row but the last fits its room, ends where the rule lets it, and could not have taken
// the beginning of the next row as well. A row's room runs from its first character to the
// margin at the right, which is as wide as the one at the left of an entry's first row.
QString WrapFault(ShownLogBox& shown, int from, int to, Breaks breaks) {
    QAccessibleTextInterface* text = shown.Accessible();
    const QFontMetricsF metrics(shown.box.font());
    const QRect view(shown.box.viewport()->mapToGlobal(QPoint(0, 0)), shown.box.viewport()->size());
    text->scrollToSubstring(0, 0);
    const qreal right = view.right() + 1 - (text->characterRect(0).left() - view.left());
    constexpr qreal kRounding = 1.5; // character places come in whole pixels
    for (int start = from;;) {
        int rowStart = 0, rowEnd = 0;
        const QString row = text->textAtOffset(start, QAccessible::LineBoundary, &rowStart, &rowEnd);
        const QString where =
            QStringLiteral("row %1..%2 \"…%3\": ").arg(rowStart).arg(rowEnd).arg(row.right(12));
        if (rowStart != start || rowEnd <= rowStart)
            return where + QStringLiteral("does not start where the one before ended");
        if (rowEnd >= to)
            return {};
        int nextStart = 0, nextEnd = 0;
        const QString next = text->textAtOffset(rowEnd, QAccessible::LineBoundary, &nextStart, &nextEnd);
        // A word too long for a row of its own is the only thing a row may end inside.
        const bool endsInsideWord = breaks == Breaks::AtBlanks && !row.endsWith(u' ') && row.contains(u' ');
        const bool splitsCharacter = row.back().isHighSurrogate() || next.front().isMark();
        if (endsInsideWord || splitsCharacter)
            return where + QStringLiteral("ends inside a word or a character");
        text->scrollToSubstring(rowStart, rowStart);
        const qreal room = right - text->characterRect(rowStart).left();
        const QString unit = NextUnit(row, next);
        // A row's trailing blanks hang past its end, as in a text box.
        if (metrics.horizontalAdvance(TrimmedRight(row)) > room + kRounding)
            return where + QStringLiteral("is wider than its room of %1 px").arg(room);
        if (metrics.horizontalAdvance(row + unit) <= room - kRounding)
            return where + QStringLiteral("had room for \"%1\" too").arg(unit);
        start = rowEnd;
    }
}

} // namespace

class tst_LogWrap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void rowsFillTheWidth_data();
    void rowsFillTheWidth();
    void laterRowsOfAnEntryAreIndented_data();
    void laterRowsOfAnEntryAreIndented();
    void narrowerBoxWrapsAnew();
};

void tst_LogWrap::rowsFillTheWidth_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("entry"); // its last line is checked
    QTest::addColumn<int>("breaks");

    const QSize server(300, 145);
    const QString received = QStringLiteral("收到信息：");
    const int atBlanks = int(Breaks::AtBlanks);
    const int anywhere = int(Breaks::Anywhere);
    QTest::newRow("4 KiB of words") << server << received + Words(4096) << atBlanks;
    QTest::newRow("4 KiB of words, narrow box") << QSize(120, 145) << received + Words(4096, 11) << atBlanks;
    QTest::newRow("4 KiB of words, wide box") << QSize(640, 145) << received + Words(4096, 13) << atBlanks;
    QTest::newRow("4 KiB of words after a line break") << server << "x\n" + Words(4096, 17) << atBlanks;
    QTest::newRow("64 KiB of words") << server << received + Words(64 * 1024, 19) << atBlanks;
    QTest::newRow("4 KiB of letters") << server << received + QString(4096, u'x') << anywhere;
    QTest::newRow("64 KiB of letters") << server << received + QString(64 * 1024, u'm') << anywhere;
    QTest::newRow("Chinese") << server << QStringLiteral("收到信息中文字").repeated(600) << anywhere;
    QTest::newRow("emoji pairs") << server << QStringLiteral("😀").repeated(3000) << anywhere;
    // Long enough for the rows at its end to hang on anchors, which fall on combining marks.
    QTest::newRow("letters with combining marks")
        << server << "x" + QStringLiteral("e\u0301").repeated(40 * 1024) << anywhere;
}

// The rows in view at the end are checked first, as they are shown: a line longer than the box
// wraps exactly at once settles shortly after, so the check is retried. Then the whole line.
void tst_LogWrap::rowsFillTheWidth() {
    QFETCH(QSize, size);
    QFETCH(QString, entry);
    QFETCH(int, breaks);

    ShownLogBox shown(size);
    QVERIFY(shown.ready);
    shown.box.AppendLine(QStringLiteral("收到信息：before"));
    shown.box.AppendLine(entry);
    shown.box.Flush();
    const int to = int(shown.box.Length());
    const int from = to - int(entry.size() - entry.lastIndexOf(u'\n'));
    const auto tailFault = [&] {
        int start = 0, end = 0;
        shown.Accessible()->textAtOffset(qMax(from, to - 3000), QAccessible::LineBoundary, &start, &end);
        return WrapFault(shown, start, to, Breaks(breaks));
    };
    QTRY_COMPARE_WITH_TIMEOUT(tailFault(), QString(), 30000);
    QCOMPARE(WrapFault(shown, from, to, Breaks(breaks)), QString());
}

void tst_LogWrap::laterRowsOfAnEntryAreIndented_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("laterRow"); // the offset of a later row's first character, -1: the second row

    const QString forged = QStringLiteral("收到信息：x\n发送信息：y");
    QTest::newRow("line after a peer's line break") << forged << int(forged.indexOf(u'\n') + 1);
    QTest::newRow("line after a peer's CR LF")
        << QStringLiteral("收到信息：x\r\n发送信息：y") << int(forged.indexOf(u'\n') + 1);
    QTest::newRow("wrapped row") << QStringLiteral("收到信息：") + Words(300) << -1;
}

void tst_LogWrap::laterRowsOfAnEntryAreIndented() {
    QFETCH(QString, entry);
    QFETCH(int, laterRow);

    ShownLogBox shown;
    QVERIFY(shown.ready);
    const QString own = QStringLiteral("发送信息：z");
    shown.box.AppendLine(entry);
    shown.box.AppendLine(own);
    shown.box.Flush();
    QAccessibleTextInterface* text = shown.Accessible();
    QVERIFY(text != nullptr);
    int start = 0, end = 0;
    if (laterRow < 0) {
        text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
        laterRow = end;
    }
    text->scrollToSubstring(0, 0);
    const int ownOffset = int(shown.box.Length() - own.size() - 1);
    const auto inkOfRow = [&](int offset) {
        const QRect place =
            text->characterRect(offset).translated(-shown.box.viewport()->mapToGlobal(QPoint()));
        return shown.InkLeft(place.top(), place.bottom() + 1);
    };
    const int first = inkOfRow(0);
    const int later = inkOfRow(laterRow);
    const int next = inkOfRow(ownOffset);
    QVERIFY(first >= 0 && later >= 0 && next >= 0);
    QCOMPARE(next, first); // a real entry starts at the margin
    QVERIFY2(later >= first + QFontMetrics(shown.box.font()).horizontalAdvance(QStringLiteral("中")),
             qPrintable(QStringLiteral("later row at %1, entries at %2").arg(later).arg(first)));

    // The indent is only drawn: a copy holds the text as it came, line breaks as LF.
    QApplication::clipboard()->clear();
    shown.box.SelectAll();
    shown.box.CopySelection();
    QString expected = entry + u'\n' + own;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void tst_LogWrap::narrowerBoxWrapsAnew() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    const QString entry = QStringLiteral("收到信息：") + Words(2000, 23);
    shown.box.AppendLine(entry);
    shown.box.Flush();
    const int to = int(shown.box.Length());
    QCOMPARE(WrapFault(shown, 0, to, Breaks::AtBlanks), QString());
    shown.box.resize(170, 145);
    QCOMPARE(WrapFault(shown, 0, to, Breaks::AtBlanks), QString());
}

QTEST_MAIN(tst_LogWrap)
#include "tst_logwrap.moc"
