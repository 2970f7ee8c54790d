/*
 * Fills a server log box past its byte bound with generated lines, a few of which hold one word,
 * then times the box's own find against a blocking QString::indexOf over the same text. A lateness
 * probe runs during the find to record the event loop's worst delay. The row fails unless both
 * counts agree and are nonzero, and the selected match is the word, case ignored.
 */
#include "FindFigures.h"

#include "Clock.h"
#include "FigureText.h"
#include "LatenessProbe.h"
#include "ResultTable.h"
#include "ServerRig.h"
#include "TLogBox.h"
#include "WaitUntil.h"
#include "server/Unit1.h"

namespace bench {

namespace {

constexpr qint64 kFullBytes = qint64(64) * 1024 * 1024;
constexpr qint64 kSmallBytes = qint64(1) * 1024 * 1024;
constexpr int kLineLength = 80;
// One line in this many holds the word, in turns of its cases; the rest never do.
constexpr int kWordEvery = 25000;
constexpr int kSmallWordEvery = 500;
constexpr int kBoundMs = 60000;
constexpr double kStallTargetMs = 50;
const QString kWord = QStringLiteral("zanzibar");

// A chat line of Chinese and ASCII words; with the word in it when asked.
QString Line(int index, bool withWord) {
    static const QStringList words{"收到信息：", "hello",  "你好",     "meeting",
                                   "明天",       "report", "下午三点", "ok"};
    QString line = QStringLiteral("#%1 ").arg(index);
    // Unsigned, so that the walk through the words wraps round instead of overflowing.
    for (unsigned at = unsigned(index); line.size() < kLineLength; at = at * 7U + 3U)
        line += words[qsizetype(at % unsigned(words.size()))] + u' ';
    // The word goes in the middle, upper-cased when index / 500 is odd; with the small spacing,
    // index 250 gets it in lower case and index 750 in upper case.
    if (withWord)
        line.insert(line.size() / 2, (index / kSmallWordEvery) % 2 ? kWord.toUpper() : kWord);
    // Keeps 80 characters, or 88 with the word, so that the inserted word stays whole.
    return line.left(kLineLength + (withWord ? kWord.size() : 0));
}

double MsSince(std::int64_t startNs) {
    return double(testkit::NowNs() - startNs) / 1e6;
}

struct PlainRun {
    double firstMs = 0;
    double countMs = 0;
    qint64 count = 0;
};

// The baseline: the whole text as one string, case ignored by Qt, in one blocking loop.
PlainRun PlainIndexOf(const QString& text) {
    PlainRun run;
    const std::int64_t start = testkit::NowNs();
    // The first match is timed on its own; counting then resumes one past each hit, so overlapping
    // matches would count too.
    qsizetype at = text.indexOf(kWord, 0, Qt::CaseInsensitive);
    run.firstMs = MsSince(start);
    for (; at >= 0; at = text.indexOf(kWord, at + 1, Qt::CaseInsensitive))
        ++run.count;
    run.countMs = MsSince(start);
    return run;
}

} // namespace

FindFigures::FindFigures(const Suite::Options& options, ResultTable& table)
    : options_(options)
    , table_(table) {}

void FindFigures::RareWord() {
    ServerRig rig;
    platform::TLogBox& log = *rig.Form().Memo1;
    const qint64 bytes = options_.small ? kSmallBytes : kFullBytes;
    const int every = options_.small ? kSmallWordEvery : kWordEvery;
    log.SetMaxBytes(bytes);
    // A tenth more than the bound holds, so that the log is full and has dropped its oldest lines.
    qint64 appended = 0;
    // The loop stops at 110% of the bound: for 1 MiB, that is once the estimate reaches 1153433
    // bytes.
    for (int index = 0; appended < bytes * 11 / 10; ++index) {
        const QString line = Line(index, index % every == every / 2);
        // The estimate is two bytes per UTF-16 unit of the line and its break, plus
        // LogLines::kLineBytes per line.
        appended += (line.size() + 1) * 2 + platform::LogLines::kLineBytes;
        log.AppendLine(line);
    }
    // Flushed before Text is read, so the baseline searches everything appended.
    log.Flush();
    const PlainRun plain = PlainIndexOf(log.Text());

    testkit::LatenessProbe probe;
    probe.Start();
    const std::int64_t start = testkit::NowNs();
    double firstMs = -1;
    log.Find(kWord);
    const bool done = testkit::WaitUntil(
        [&] {
            const platform::LogFindStatus status = log.FindStatus();
            // The first-match time is taken at the first poll that shows a found line while no
            // search runs, so it includes the polling interval.
            if (firstMs < 0 && !status.searching && !status.line.isEmpty())
                firstMs = MsSince(start);
            return status.counted && !status.searching;
        },
        kBoundMs);
    const double countMs = MsSince(start);
    probe.Stop();
    const platform::LogFindStatus status = log.FindStatus();
    if (!done || firstMs < 0)
        table_.Fail(QStringLiteral("B11: the find did not finish within %1 s").arg(kBoundMs / 1000));
    // A zero baseline count fails too, since agreeing on zero would show nothing.
    if (status.count != plain.count || plain.count == 0)
        table_.Fail(
            QStringLiteral("B11: the find counted %1, indexOf %2").arg(status.count).arg(plain.count));
    if (log.SelectedText().compare(kWord, Qt::CaseInsensitive) != 0)
        table_.Fail(QStringLiteral("B11: the match selected is \"%1\"").arg(log.SelectedText()));
    table_.Add({QStringLiteral("B11 find: a full log (%1 MiB, %2 lines), a word in one line of %3")
                    .arg(bytes >> 20)
                    .arg(log.LineCount())
                    .arg(every),
                QStringLiteral("first match %1, count of %2 %3; largest stall %4 ms (%5 ms running)")
                    .arg(Seconds(firstMs / 1e3))
                    .arg(status.count)
                    .arg(Seconds(countMs / 1e3))
                    .arg(probe.WorstMs(), 0, 'f', 1)
                    .arg(probe.WorstBusyMs(), 0, 'f', 1),
                QStringLiteral("QString::indexOf, case ignored: first %1, all %2, blocking")
                    .arg(Seconds(plain.firstMs / 1e3), Seconds(plain.countMs / 1e3)),
                QStringLiteral("count %1 of indexOf's").arg(Times(countMs / plain.countMs)),
                QStringLiteral("largest stall ≤ 50 ms"),
                Met(done && probe.WorstMs() <= kStallTargetMs) + QStringLiteral("; running time only: ") +
                    Met(done && probe.WorstBusyMs() <= kStallTargetMs)});
}

} // namespace bench
