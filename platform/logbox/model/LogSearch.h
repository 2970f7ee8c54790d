#pragma once

#include "LogLines.h"

#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <optional>

namespace platform {

// Finds a text in the log's lines, ignoring case and width: "ａ", "Ａ", "A" and "a" are one letter,
// as are "１" and "1" (each UTF-16 unit is folded alone, so a match is as long as the pattern). A
// match lies within one line, so it may cross wrapped rows but never two lines, let alone two
// entries; every place the pattern starts at is a match, also where two overlap. The marker line
// is the box's own text and is never searched.
//
// A full log holds tens of millions of characters, so the search works in slices (Work()) between
// other events: a seek, for the match after or before a place, comes first; the count of all
// matches follows, from the first kept line on. Places are line ids, so the search stays right
// while the bound drops lines under it: dropped lines leave the count, appended ones join it.
class LogSearch {
public:
    // How much of a long line is folded and searched at a time, so that a slice stays short
    // however long one line is.
    static constexpr qsizetype kWindowLength = 64 * 1024;

    explicit LogSearch(const LogLines& lines);

    // A new pattern: the count starts again and a seek in progress ends. Empty finds nothing.
    void SetPattern(const QString& pattern);
    bool HasPattern() const { return !pattern_.isEmpty(); }
    qsizetype PatternLength() const { return pattern_.size(); }

    // Looks for the first match at or after the place (forward) or the last one before it, going
    // round the log's ends once. Found() tells the result once Seeking() is over.
    void Seek(LogPosition from, bool forward);
    bool Seeking() const { return seek_.has_value(); }
    // Where the match the last seek found starts; none while seeking or when there is none.
    std::optional<LogPosition> Found() const { return found_; }

    // Works until the deadline, at least one step; returns whether work remains.
    bool Work(QDeadlineTimer deadline);
    // Whether every kept line is counted.
    bool Counted() const;
    // The matches in the kept lines counted so far.
    qint64 Count() const;
    // The number of the match starting at the place, from 1 at the first kept line; 0 while the
    // count has not passed its line.
    qint64 NumberOf(LogPosition match) const;
    // The first line searched: the dropped-lines marker is the box's own text.
    qint64 FirstSearchable() const;

private:
    // Matches the count found in one line; `before` is the sum of all entries ahead of it since
    // the pattern was set, so that sums over kept lines need no walk.
    struct LineHits {
        qint64 line = 0;
        qint64 before = 0;
        qint64 count = 0;
    };
    struct SeekState {
        LogPosition from;
        LogPosition cursor; // forward: the next start to try; backward: starts below it are left
        bool forward = true;
        bool wrapped = false; // gone round the end of the log
    };

    void Forget();
    void CountStep();
    void SeekStep();
    void SeekForwardStep(SeekState& seek);
    void SeekBackwardStep(SeekState& seek);
    void EndSeek(std::optional<LogPosition> found);
    QStringView FoldWindow(const QString& line, qsizetype from, qsizetype to);
    std::deque<LineHits>::const_iterator FirstKeptHits() const;
    std::deque<LineHits>::const_iterator HitsFrom(qint64 line) const;
    qint64 HitsBefore(std::deque<LineHits>::const_iterator at) const;

    const LogLines& lines_;
    QString pattern_; // folded
    QString window_;  // the folded text being searched
    std::deque<LineHits> hits_;
    LogPosition counted_; // the next start the count tries
    std::optional<SeekState> seek_;
    std::optional<LogPosition> found_;
};

} // namespace platform
