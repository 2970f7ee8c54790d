#pragma once

#include "LogEntryFacts.h"
#include "LogSenders.h"

#include <QString>
#include <QtGlobal>
#include <compare>
#include <deque>
#include <vector>

namespace platform {

// A place in the log: a line, named by its id, and a character offset in it. Ids stay the same
// while older lines are dropped, so that a selection keeps pointing at the same text.
struct LogPosition {
    qint64 line = 0;
    qsizetype offset = 0;
    auto operator<=>(const LogPosition&) const = default;
};

// A line the bound dropped, with the id it had.
struct DroppedLine {
    qint64 id = 0;
    QString text;
};

// The text of the log box: its lines, oldest first, with running totals, bounded in memory.
// Each append is one entry of one or more lines; a line knows whether it starts an entry, so that
// a line a peer sent after a line break can never pass for an entry of its own. Every line of an
// entry keeps the entry's facts (its sender and time), so that each of its rows can tell them, also
// after the bound dropped the entry's first line.
class LogLines {
public:
    // The bound on what is kept: the text as UTF-16 (two bytes a code unit, line breaks
    // included), plus kLineBytes for the bookkeeping of each line, so that a flood of empty lines
    // is bounded too, plus the senders' words. An endless flood would otherwise exhaust memory and
    // end the program.
    static constexpr qint64 kDefaultMaxBytes = qint64(64) * 1024 * 1024;
    // Each line's record and its share of the container, and beside them its entry's facts: the
    // sender's id and the time.
    static constexpr qint64 kFactsBytes = 8;
    static constexpr qint64 kLineBytes = 64 + kFactsBytes;
    // The scroll bar counts a line as one step per this many characters, at least one: knowing
    // the wrapped height of every line would mean laying out all the kept text.
    static constexpr qsizetype kScrollUnitLength = 1024;
    // Stands in place of the first line that was dropped to keep within the bound.
    static QString DroppedMarker();

    // Adds the text as one entry: a new last line, or several where it holds line breaks. CR LF,
    // a lone CR and LF are each one line break. Returns whether older lines were dropped to stay
    // within the bound.
    bool Append(const QString& text, const LogEntryFacts& facts = {});
    void Clear();
    // Returns whether older lines were dropped to come within the new bound.
    bool SetMaxBytes(qint64 maxBytes);

    // Line ids run from FirstLine() to EndLine() - 1.
    qint64 FirstLine() const { return base_; }
    qint64 EndLine() const { return base_ + qint64(lines_.size()); }
    qint64 LineCount() const { return qint64(lines_.size()); }
    const QString& Line(qint64 id) const { return At(id).text; }
    // False for the second and later lines of an entry, also when the entry's first line was dropped.
    bool StartsEntry(qint64 id) const { return At(id).startsEntry; }
    bool HasMarker() const { return hasMarker_; }
    // The facts of the entry that the line belongs to; none for the marker line.
    LogEntryFacts FactsOf(qint64 id) const;
    LogSenders::Id SenderOf(qint64 id) const { return At(id).sender; }
    // The sender with these words while a kept line names it, or LogSenders::kNobody.
    LogSenders::Id FindSender(const QString& words) const { return senders_.Find(words); }

    // Text() is every kept line followed by a line break; Length() is its size.
    qsizetype Length() const { return length_; }
    QString Text() const { return LinesText(FirstLine(), EndLine()); }
    // The lines [from, to), each followed by a line break.
    QString LinesText(qint64 from, qint64 to) const;
    QString TextBetween(LogPosition from, LogPosition to) const;
    LogPosition Start() const { return {base_, 0}; }
    LogPosition End() const;
    LogPosition Clamped(LogPosition position) const;
    // Between places and character offsets into Text(); the line break after a line is the
    // offset one past its last character.
    qsizetype OffsetOf(LogPosition position) const;
    LogPosition PositionAt(qsizetype offset) const;

    // Scroll units of all kept lines, counted from 0 at the first kept line.
    qint64 UnitIndex(LogPosition position) const;
    qint64 LineOfUnit(qint64 index) const;

    // While kept, the lines the bound drops are handed out by TakeDropped() instead of being
    // freed at once, so that a screen reader can be told what went.
    void KeepDropped(bool keep);
    std::vector<DroppedLine> TakeDropped();

private:
    // What all lines of one entry share: who sent it and when (seconds since the epoch, 0 when not
    // known; a 32-bit count lasts until 2106).
    struct Stamp {
        LogSenders::Id sender = LogSenders::kNobody;
        quint32 time = 0;
    };
    struct LineRecord {
        QString text;
        qint64 firstUnit = 0; // running totals, counted from the first line ever kept
        qint64 firstChar = 0;
        // The entry's stamp shares with the flag the word that the flag alone left as padding, so
        // the record is no larger than before the lines kept facts.
        LogSenders::Id sender : 31 = LogSenders::kNobody;
        LogSenders::Id startsEntry : 1 = 1;
        quint32 time = 0;
    };
    static_assert(sizeof(LineRecord) <= sizeof(QString) + 2 * sizeof(qint64) + 8);

    static qsizetype UnitsIn(qsizetype size) {
        return qMax<qsizetype>(1, (size + kScrollUnitLength - 1) / kScrollUnitLength);
    }
    // A line id kept past its line's drop must never read freed memory: asking for a line that is
    // not kept ends the program with a message instead, in every build.
    const LineRecord& At(qint64 id) const {
        if (id < base_ || id >= EndLine()) [[unlikely]]
            NoSuchLine(id);
        return lines_[std::size_t(id - base_)];
    }
    [[noreturn]] void NoSuchLine(qint64 id) const;
    Stamp StampOf(const LogEntryFacts& facts);
    void Push(QString line, bool startsEntry, Stamp stamp);
    void PopFront();
    bool DropOldest();
    qint64 Bytes() const {
        return qint64(length_) * 2 + qint64(lines_.size()) * kLineBytes + senders_.Bytes();
    }

    std::deque<LineRecord> lines_;
    LogSenders senders_;
    qint64 base_ = 0;
    qsizetype length_ = 0;
    qint64 maxBytes_ = kDefaultMaxBytes;
    bool hasMarker_ = false;
    bool keepDropped_ = false;
    std::vector<DroppedLine> dropped_;
};

} // namespace platform
