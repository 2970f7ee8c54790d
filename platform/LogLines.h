#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <deque>

namespace platform {

// A place in the log: a line, named by its id, and a character offset in it. Ids stay the same
// while older lines are dropped, so that a selection keeps pointing at the same text.
struct LogPosition {
    qint64 line = 0;
    qsizetype offset = 0;
    auto operator<=>(const LogPosition&) const = default;
};

// The text of the log box: its lines, oldest first, with running totals, bounded in memory.
// Long lines are cut, for display only, into segments of a fixed length, so that wrapping one
// never touches more than a segment at a time; the scroll bar counts segments.
class LogLines {
public:
    // The bound on what is kept: the text as UTF-16 (two bytes a code unit, line breaks
    // included) plus kLineBytes for the bookkeeping of each line, so that a flood of empty lines
    // is bounded too. An endless flood would otherwise exhaust memory and end the program.
    static constexpr qint64 kDefaultMaxBytes = qint64(64) * 1024 * 1024;
    static constexpr qint64 kLineBytes = 64;
    static constexpr qsizetype kSegmentLength = 1024;
    // Stands in place of the first line that was dropped to keep within the bound.
    static QString DroppedMarker();

    // Adds the text as a new last line, or several where it holds line breaks. Returns whether
    // older lines were dropped to stay within the bound.
    bool Append(const QString& text);
    void Clear();
    void SetMaxBytes(qint64 maxBytes);

    // Line ids run from FirstLine() to EndLine() - 1.
    qint64 FirstLine() const { return base_; }
    qint64 EndLine() const { return base_ + qint64(lines_.size()); }
    qint64 LineCount() const { return qint64(lines_.size()); }
    const QString& Line(qint64 id) const { return lines_[std::size_t(id - base_)].text; }

    // Text() is every kept line followed by a line break; Length() is its size.
    qsizetype Length() const { return length_; }
    QString Text() const;
    QString TextBetween(LogPosition from, LogPosition to) const;
    LogPosition Start() const { return {base_, 0}; }
    LogPosition End() const;
    LogPosition Clamped(LogPosition position) const;

    // Segments of all kept lines, counted from 0 at the first kept line.
    qint64 SegmentCount() const;
    qint64 SegmentIndex(qint64 line, qsizetype segment) const;
    qint64 LineOfSegment(qint64 index) const;
    qsizetype SegmentsOf(qint64 line) const { return SegmentsIn(Line(line).size()); }
    // Start of a segment in its line; segments never split a surrogate pair.
    qsizetype SegmentStart(qint64 line, qsizetype segment) const;

private:
    struct Entry {
        QString text;
        qint64 firstSegment = 0; // running total, counted from the first line ever kept
    };

    static qsizetype SegmentsIn(qsizetype size) {
        return qMax<qsizetype>(1, (size + kSegmentLength - 1) / kSegmentLength);
    }
    void Push(QString line);
    void PopFront();
    bool DropOldest();
    qint64 Bytes() const { return qint64(length_) * 2 + qint64(lines_.size()) * kLineBytes; }

    std::deque<Entry> lines_;
    qint64 base_ = 0;
    qsizetype length_ = 0;
    qint64 maxBytes_ = kDefaultMaxBytes;
    bool hasMarker_ = false;
};

} // namespace platform
