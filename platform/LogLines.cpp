/*
 * Keeps the log's lines in a deque, oldest first, with a running character total. For each line it
 * also keeps the index of its first display segment, counted from the first line ever kept. Append
 * splits text into lines, then drops the oldest while the memory estimate exceeds the bound,
 * putting the marker line in their place. Line ids keep counting through base_, so positions held
 * by callers still name the same text. The segment queries turn the running totals into indexes
 * relative to the first kept line, for the scroll bar.
 */
#include "LogLines.h"

#include <algorithm>

namespace platform {

QString LogLines::DroppedMarker() {
    return QStringLiteral("（更早的信息已删除）");
}

bool LogLines::Append(const QString& text) {
    // The common case, a text without a line break, is kept without a copy.
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n', start)) {
        Push(text.mid(start, end - start));
        start = end + 1;
    }
    // The text after the last break, or the whole text when it has none, becomes the last line. A
    // text ending in a break thus adds an empty last line: "a\n" pushes "a" and "".
    Push(start == 0 ? text : text.mid(start));
    return DropOldest();
}

void LogLines::Clear() {
    // Ids continue after the cleared lines rather than restarting, so old positions fall before
    // Start() and are clamped there.
    base_ = EndLine();
    lines_.clear();
    length_ = 0;
    hasMarker_ = false;
}

void LogLines::SetMaxBytes(qint64 maxBytes) {
    maxBytes_ = maxBytes;
    DropOldest();
}

void LogLines::Push(QString line) {
    // A decoded text may hold far more room than characters; the bound counts characters.
    if (line.capacity() > line.size() + line.size() / 4 + 16)
        line.squeeze();
    // A line follows the previous line's segments. After a line starting at segment 7 with 2500
    // characters (3 segments), the new line starts at 10.
    const qint64 firstSegment =
        lines_.empty() ? 0 : lines_.back().firstSegment + SegmentsIn(lines_.back().text.size());
    // Each line counts one extra character for its line break, matching what Text() builds.
    length_ += line.size() + 1;
    lines_.push_back({std::move(line), firstSegment});
}

void LogLines::PopFront() {
    length_ -= lines_.front().text.size() + 1;
    lines_.pop_front();
    ++base_;
}

bool LogLines::DropOldest() {
    // The newest line is always kept whole, even alone above the bound: cutting it would show a
    // text that was never received.
    const std::size_t keptAlways = hasMarker_ ? 2 : 1;
    // Nothing is dropped while within the bound, or when only the newest line (and the marker)
    // remain.
    if (Bytes() <= maxBytes_ || lines_.size() <= keptAlways)
        return false;
    // An old marker goes first; a new one is put back after the loop.
    if (hasMarker_)
        PopFront();
    const QString marker = DroppedMarker();
    // The marker's own cost is reserved, so the kept lines plus the marker fit the bound.
    const qint64 markerBytes = (marker.size() + 1) * 2 + kLineBytes;
    // At least one line goes. Dropping stops when one line is left, even if the bound is still
    // exceeded.
    do {
        PopFront();
    } while (lines_.size() > 1 && Bytes() + markerBytes > maxBytes_);
    // The marker takes the id and the place of the last line dropped.
    lines_.push_front({marker, lines_.front().firstSegment - 1});
    --base_;
    length_ += marker.size() + 1;
    hasMarker_ = true;
    return true;
}

QString LogLines::Text() const {
    QString text;
    text.reserve(length_);
    for (const Entry& entry : lines_) {
        text += entry.text;
        text += u'\n';
    }
    return text;
}

LogPosition LogLines::End() const {
    // The end lies just after the newest line's last character, not after its trailing break. An
    // empty log ends where it starts.
    return lines_.empty() ? Start() : LogPosition{EndLine() - 1, lines_.back().text.size()};
}

LogPosition LogLines::Clamped(LogPosition position) const {
    if (position < Start())
        return Start();
    if (End() < position)
        return End();
    // Inside the kept lines the offset is kept within its line: for a 5-character line, 9 becomes
    // 5 and -1 becomes 0.
    position.offset = std::clamp<qsizetype>(position.offset, 0, Line(position.line).size());
    return position;
}

QString LogLines::TextBetween(LogPosition from, LogPosition to) const {
    from = Clamped(from);
    to = Clamped(to);
    if (to <= from)
        return {};
    if (from.line == to.line)
        return Line(from.line).mid(from.offset, to.offset - from.offset);
    QString text = Line(from.line).mid(from.offset);
    for (qint64 id = from.line + 1; id < to.line; ++id) {
        text += u'\n';
        text += Line(id);
    }
    text += u'\n';
    // Only the last line's part before the offset is taken, and no break follows it.
    text += QStringView(Line(to.line)).left(to.offset);
    return text;
}

qint64 LogLines::SegmentCount() const {
    if (lines_.empty())
        return 0;
    // The newest line's first index plus its own segments. A line starting at index 40 with 1500
    // characters gives 42.
    return SegmentIndex(EndLine() - 1, 0) + SegmentsIn(lines_.back().text.size());
}

qint64 LogLines::SegmentIndex(qint64 line, qsizetype segment) const {
    // Subtracting the first kept line's running total makes indexes start at 0 even after old
    // lines are dropped.
    return lines_[std::size_t(line - base_)].firstSegment - lines_.front().firstSegment + segment;
}

qint64 LogLines::LineOfSegment(qint64 index) const {
    const qint64 wanted = lines_.front().firstSegment + index;
    // A binary search over the running totals, which rise along the deque, finds the last line
    // whose first segment is not after the wanted one. It needs at least one kept line.
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), wanted,
                         [](qint64 value, const Entry& entry) { return value < entry.firstSegment; });
    return base_ + qint64(after - lines_.begin()) - 1;
}

qsizetype LogLines::SegmentStart(qint64 line, qsizetype segment) const {
    const QString& text = Line(line);
    const qsizetype start = std::min(segment * kSegmentLength, text.size());
    // A cut that would fall between the halves of a surrogate pair moves back one code unit. One
    // segment's end and the next one's start both come from here, so they still meet.
    if (start > 0 && start < text.size() && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
        return start - 1;
    return start;
}

} // namespace platform
