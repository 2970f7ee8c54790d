// Finding a text in the log's lines, without widgets: what matches (case and width ignored, within
// one line), the count and the numbers of matches, going round the ends, and staying right while
// the bound drops lines under a running search. The expected places are written by hand or come
// from a plain search over a copy the test folds itself.
#include "LogLines.h"
#include "LogSearch.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <optional>
#include <vector>

using platform::LogLines;
using platform::LogPosition;
using platform::LogSearch;

namespace {

using Places = QList<QPair<int, int>>; // line (from 0 at the first searchable line), offset

// The test's own fold, for the characters its texts use: ASCII letters to lower case, the
// full-width forms to ASCII, the ideographic space to a space.
char16_t HandFolded(char16_t unit) {
    if (unit >= 0xFF01 && unit <= 0xFF5E)
        unit = char16_t(unit - 0xFF01 + 0x21);
    if (unit == 0x3000)
        unit = 0x20;
    if (unit >= 'A' && unit <= 'Z')
        unit = char16_t(unit + 32);
    return unit;
}

std::u16string HandFolded(const QString& text) {
    std::u16string folded(text.utf16(), text.utf16() + text.size());
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char16_t c) { return HandFolded(c); });
    return folded;
}

qint64 FirstSearchable(const LogLines& lines) {
    return lines.FirstLine() + (lines.HasMarker() ? 1 : 0);
}

// Every place the pattern starts at in the kept lines, by std::search over hand-folded copies.
std::vector<LogPosition> BruteMatches(const LogLines& lines, const QString& pattern) {
    std::vector<LogPosition> matches;
    const std::u16string needle = HandFolded(pattern);
    if (needle.empty())
        return matches;
    for (qint64 id = FirstSearchable(lines); id < lines.EndLine(); ++id) {
        const std::u16string hay = HandFolded(lines.Line(id));
        for (auto at = hay.begin();; ++at) {
            at = std::search(at, hay.end(), needle.begin(), needle.end());
            if (at == hay.end())
                break;
            matches.push_back({id, qsizetype(at - hay.begin())});
        }
    }
    return matches;
}

void Finish(LogSearch& search) {
    while (search.Work(QDeadlineTimer(0))) {
    }
}

std::optional<LogPosition> Seek(LogSearch& search, LogPosition from, bool forward) {
    search.Seek(from, forward);
    while (search.Seeking())
        search.Work(QDeadlineTimer(0));
    return search.Found();
}

// What a seek should find: the first match at or after the place, or the last one before it,
// round the ends.
std::optional<LogPosition> Expected(const std::vector<LogPosition>& matches, LogPosition from, bool forward) {
    if (matches.empty())
        return std::nullopt;
    if (forward) {
        const auto at = std::lower_bound(matches.begin(), matches.end(), from);
        return at == matches.end() ? matches.front() : *at;
    }
    const auto at = std::lower_bound(matches.begin(), matches.end(), from);
    return at == matches.begin() ? matches.back() : *std::prev(at);
}

QByteArray Where(std::optional<LogPosition> place) {
    return place ? QByteArray::number(place->line) + ':' + QByteArray::number(place->offset) : "none";
}

} // namespace

class tst_LogSearch : public QObject {
    Q_OBJECT

private slots:
    void findsEveryMatch_data();
    void findsEveryMatch();
    void longLineIsSearchedAcrossWindows_data();
    void longLineIsSearchedAcrossWindows();
    void seekGoesRoundTheEnds();
    void markerLineIsNotSearched();
    void countFollowsDropsAndAppends();
    void randomAppendsAndSteps();
};

void tst_LogSearch::findsEveryMatch_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Places>("expected");
    QTest::newRow("mixed case") << QStringList{"Hello hello HELLO hElLo"} << "hello"
                                << Places{{0, 0}, {0, 6}, {0, 12}, {0, 18}};
    QTest::newRow("full-width letters in text")
        << QStringList{"ＡＢＣ abc Ａbｃ ａｂｃ"} << "abc" << Places{{0, 0}, {0, 4}, {0, 8}, {0, 12}};
    QTest::newRow("full-width pattern")
        << QStringList{"xABCx", "ａｂｃ"} << QStringLiteral("ＡＢＣ") << Places{{0, 1}, {1, 0}};
    QTest::newRow("full-width digits") << QStringList{"房间１２３和123"} << "123" << Places{{0, 2}, {0, 6}};
    QTest::newRow("full-width punctuation") << QStringList{"好！ 好!"} << "好!" << Places{{0, 0}, {0, 3}};
    QTest::newRow("ideographic space")
        << QStringList{"你好　世界", "你好 世界"} << "你好 世界" << Places{{0, 0}, {1, 0}};
    QTest::newRow("Chinese") << QStringList{"收到信息：你好，世界", "世界和平", "世"} << "世界"
                             << Places{{0, 8}, {1, 0}};
    QTest::newRow("Greek capitals") << QStringList{"ΣΟΦΙΑ σοφια"} << "σοφια" << Places{{0, 0}, {0, 6}};
    QTest::newRow("at line ends") << QStringList{"foo bar", "bar", "xbar"} << "bar"
                                  << Places{{0, 4}, {1, 0}, {2, 1}};
    QTest::newRow("not across a line break of an entry")
        << QStringList{"ab\ncd", "ab\r\ncd"} << "bc" << Places{};
    QTest::newRow("line break in an entry") << QStringList{"ab\ncd"} << "cd" << Places{{1, 0}};
    QTest::newRow("not across entries") << QStringList{"ab", "cd"} << "bc" << Places{};
    QTest::newRow("overlapping") << QStringList{"aaaa"} << "aa" << Places{{0, 0}, {0, 1}, {0, 2}};
    QTest::newRow("longer than the line") << QStringList{"ab", ""} << "abc" << Places{};
    QTest::newRow("whole line") << QStringList{"Ab", "ab "} << "ab" << Places{{0, 0}, {1, 0}};
    QTest::newRow("empty pattern") << QStringList{"abc"} << "" << Places{};
    QTest::newRow("no match") << QStringList{"abc", "收到"} << "收信" << Places{};
}

// Steps forward from the start through every match and back again, and numbers each.
void tst_LogSearch::findsEveryMatch() {
    QFETCH(QStringList, entries);
    QFETCH(QString, pattern);
    QFETCH(Places, expected);
    LogLines lines;
    for (const QString& entry : entries)
        lines.Append(entry);
    LogSearch search(lines);
    search.SetPattern(pattern);
    Finish(search);
    QVERIFY(search.Counted());
    QCOMPARE(search.Count(), qint64(expected.size()));
    Places forward;
    std::optional<LogPosition> at = Seek(search, lines.Start(), true);
    for (; at && forward.size() <= expected.size(); at = Seek(search, {at->line, at->offset + 1}, true)) {
        forward.append({int(at->line - lines.FirstLine()), int(at->offset)});
        QCOMPARE(search.NumberOf(*at), qint64(forward.size()));
        if (forward.size() == expected.size())
            break;
    }
    QCOMPARE(forward, expected);
    if (expected.isEmpty())
        return;
    // Once more forward from the last match goes round to the first; back from the first to the last.
    const LogPosition first{lines.FirstLine() + expected.front().first, expected.front().second};
    const LogPosition last{lines.FirstLine() + expected.back().first, expected.back().second};
    QCOMPARE(Seek(search, {last.line, last.offset + 1}, true), first);
    Places backward;
    for (at = Seek(search, first, false); at && backward.size() < expected.size();
         at = Seek(search, *at, false))
        backward.prepend({int(at->line - lines.FirstLine()), int(at->offset)});
    QCOMPARE(backward, expected);
}

void tst_LogSearch::longLineIsSearchedAcrossWindows_data() {
    QTest::addColumn<qsizetype>("at");
    const qsizetype window = LogSearch::kWindowLength;
    QTest::newRow("start") << qsizetype(0);
    QTest::newRow("across the first window's end") << window - 3;
    QTest::newRow("right after the first window") << window;
    QTest::newRow("across the second window's end") << 2 * window - 1;
    QTest::newRow("at the end") << 3 * window - 6;
}

// A line several windows long, with one match at a window's edge: counted once, found both ways.
void tst_LogSearch::longLineIsSearchedAcrossWindows() {
    QFETCH(qsizetype, at);
    QString text(3 * LogSearch::kWindowLength, u'x');
    text.replace(at, 6, QStringLiteral("NeedLE"));
    LogLines lines;
    lines.Append(QStringLiteral("before"));
    lines.Append(text);
    lines.Append(QStringLiteral("after"));
    LogSearch search(lines);
    search.SetPattern(QStringLiteral("needle"));
    const LogPosition place{lines.FirstLine() + 1, at};
    QCOMPARE(Seek(search, lines.Start(), true), place);
    QCOMPARE(Seek(search, lines.End(), false), place);
    Finish(search);
    QCOMPARE(search.Count(), qint64(1));
    QCOMPARE(search.NumberOf(place), qint64(1));
    // Counted, the line is found through what the count knows, from both sides.
    QCOMPARE(Seek(search, {place.line, place.offset + 1}, true), place);
    QCOMPARE(Seek(search, place, false), place);
}

// From a place between matches, with and without the count done: next, previous, and the one
// match found from itself round the whole log.
void tst_LogSearch::seekGoesRoundTheEnds() {
    LogLines lines;
    for (const char* entry : {"one KEY", "two", "key three key", "four", "five"})
        lines.Append(QString::fromUtf8(entry));
    const qint64 base = lines.FirstLine();
    for (const bool counted : {false, true}) {
        LogSearch search(lines);
        search.SetPattern(QStringLiteral("key"));
        if (counted)
            Finish(search);
        QCOMPARE(Seek(search, {base + 1, 0}, true), (LogPosition{base + 2, 0}));
        QCOMPARE(Seek(search, {base + 2, 1}, true), (LogPosition{base + 2, 10}));
        QCOMPARE(Seek(search, {base + 2, 11}, true), (LogPosition{base, 4}));
        QCOMPARE(Seek(search, {base + 3, 2}, false), (LogPosition{base + 2, 10}));
        QCOMPARE(Seek(search, {base, 4}, false), (LogPosition{base + 2, 10}));
        QCOMPARE(Seek(search, {base + 4, 4}, true), (LogPosition{base, 4}));
    }
    LogLines single;
    single.Append(QStringLiteral("a key here"));
    LogSearch search(single);
    search.SetPattern(QStringLiteral("KEY"));
    const LogPosition only{single.FirstLine(), 2};
    QCOMPARE(Seek(search, {only.line, only.offset + 1}, true), only);
    QCOMPARE(Seek(search, only, false), only);
}

// The marker stands for dropped text: its words are never a match, though they are kept.
void tst_LogSearch::markerLineIsNotSearched() {
    LogLines lines;
    lines.SetMaxBytes(4096);
    for (int i = 0; i < 100; ++i)
        lines.Append(QStringLiteral("line %1").arg(i));
    QVERIFY(lines.HasMarker());
    const QString markerWords = LogLines::DroppedMarker().mid(1, 4);
    QVERIFY(lines.Line(lines.FirstLine()).contains(markerWords));
    LogSearch search(lines);
    search.SetPattern(markerWords);
    Finish(search);
    QCOMPARE(search.Count(), qint64(0));
    QCOMPARE(Seek(search, lines.Start(), true), std::nullopt);
}

// A count running while appends drop lines: counted lines that go leave it, lines that come join
// it, and once it has caught up it equals a plain count of the kept lines.
void tst_LogSearch::countFollowsDropsAndAppends() {
    QRandomGenerator random(24);
    LogLines lines;
    lines.SetMaxBytes(64 * 1024);
    const QString pattern = QStringLiteral("Ｗord");
    const QStringList pieces{"word", "WORD", "ｗｏｒｄ", "wor", "d", "消息", " ", "x"};
    LogSearch search(lines);
    search.SetPattern(pattern);
    for (int round = 0; round < 3000; ++round) {
        QString entry;
        for (int piece = int(random.bounded(1, 12)); piece > 0; --piece)
            entry += pieces[random.bounded(pieces.size())];
        lines.Append(entry);
        for (int step = int(random.bounded(4)); step > 0; --step)
            search.Work(QDeadlineTimer(0));
        const qint64 brute = qint64(BruteMatches(lines, pattern).size());
        if (search.Counted())
            QCOMPARE(search.Count(), brute);
        else
            QVERIFY2(search.Count() <= brute, qPrintable(QStringLiteral("round %1").arg(round)));
    }
    QVERIFY(lines.HasMarker());
    Finish(search);
    QCOMPARE(search.Count(), qint64(BruteMatches(lines, pattern).size()));
}

// Random appends under a small bound (long lines among them), a count that runs in single steps
// between them, and seeks forward and back from the current match, against the plain search.
void tst_LogSearch::randomAppendsAndSteps() {
    const QStringList words{"ab", "AB", "ａｂ", "a", "b", "收到", " ", "abab", "ｂ"};
    for (quint32 seed = 1; seed <= 8; ++seed) {
        QRandomGenerator random(seed);
        LogLines lines;
        lines.SetMaxBytes(qint64(random.bounded(2, 40)) * 1024 + 3 * LogSearch::kWindowLength * 2);
        LogSearch search(lines);
        const QString pattern = QStringList{"ab", "ABA", "收到 a", "b"}[random.bounded(4)];
        search.SetPattern(pattern);
        std::optional<LogPosition> current;
        for (int step = 0; step < 400; ++step) {
            const QByteArray where = "seed " + QByteArray::number(seed) + " step " + QByteArray::number(step);
            const quint32 what = random.bounded(10);
            if (what < 6) {
                QString entry;
                const bool longLine = random.bounded(40) == 0;
                for (int piece = int(random.bounded(1, 10)); piece > 0; --piece)
                    entry += words[random.bounded(words.size())];
                if (longLine)
                    entry += QString(LogSearch::kWindowLength + random.bounded(1000), u'z') + entry;
                if (random.bounded(5) == 0)
                    entry += QStringLiteral("\n") + entry;
                lines.Append(entry);
                search.Work(QDeadlineTimer(0));
                continue;
            }
            const std::vector<LogPosition> matches = BruteMatches(lines, pattern);
            const bool forward = what < 8;
            LogPosition from =
                current && current->line >= FirstSearchable(lines)
                    ? (forward ? LogPosition{current->line, current->offset + 1} : *current)
                    : LogPosition{lines.EndLine() - 1 - random.bounded(qMax<qint64>(1, lines.LineCount())),
                                  0};
            const std::optional<LogPosition> expected = Expected(matches, from, forward);
            current = Seek(search, from, forward);
            QVERIFY2(current == expected, where + " from " + Where(from) + ": found " + Where(current) +
                                              ", expected " + Where(expected));
            if (current && search.Counted()) {
                const auto index =
                    std::lower_bound(matches.begin(), matches.end(), *current) - matches.begin();
                QVERIFY2(search.NumberOf(*current) == index + 1, where);
                QVERIFY2(search.Count() == qint64(matches.size()), where);
            }
        }
    }
}

QTEST_GUILESS_MAIN(tst_LogSearch)
#include "tst_logsearch.moc"
