#include "LogLines.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

namespace {

// Where the next line break at or after `from` starts, and how many characters it takes. The
// places of the next CR and LF are kept between calls, so that splitting a text costs one pass.
class LineBreaks {
public:
    explicit LineBreaks(const QString& text)
        : text_(text)
        , nextCr_(text.indexOf(u'\r'))
        , nextLf_(text.indexOf(u'\n')) {}

    // -1 when no break follows.
    qsizetype Next(qsizetype from) {
        if (nextCr_ >= 0 && nextCr_ < from)
            nextCr_ = text_.indexOf(u'\r', from);
        if (nextLf_ >= 0 && nextLf_ < from)
            nextLf_ = text_.indexOf(u'\n', from);
        if (nextCr_ < 0 || nextLf_ < 0)
            return qMax(nextCr_, nextLf_);
        return qMin(nextCr_, nextLf_);
    }
    qsizetype LengthAt(qsizetype at) const {
        return text_[at] == u'\r' && at + 1 < text_.size() && text_[at + 1] == u'\n' ? 2 : 1;
    }

private:
    const QString& text_;
    qsizetype nextCr_;
    qsizetype nextLf_;
};

} // namespace

QString LogLines::DroppedMarker() {
    return QStringLiteral("（更早的信息已删除）");
}

bool LogLines::Append(const QString& text, const LogEntryFacts& facts) {
    // The common case, a text without a line break, is kept without a copy.
    LineBreaks breaks(text);
    const Stamp stamp = StampOf(facts);
    qsizetype start = 0;
    bool first = true;
    for (qsizetype end = breaks.Next(0); end >= 0; end = breaks.Next(start)) {
        Push(text.mid(start, end - start), first, stamp);
        first = false;
        start = end + breaks.LengthAt(end);
    }
    Push(start == 0 ? text : text.mid(start), first, stamp);
    return DropOldest();
}

LogLines::Stamp LogLines::StampOf(const LogEntryFacts& facts) {
    return {senders_.Add(facts.sender),
            quint32(std::clamp<qint64>(facts.time, 0, std::numeric_limits<quint32>::max()))};
}

LogEntryFacts LogLines::FactsOf(qint64 id) const {
    const LineRecord& record = At(id);
    return {senders_.Words(record.sender), qint64(record.time)};
}

void LogLines::Clear() {
    base_ = EndLine();
    lines_.clear();
    length_ = 0;
    hasMarker_ = false;
    dropped_.clear();
    senders_.Clear();
}

bool LogLines::SetMaxBytes(qint64 maxBytes) {
    maxBytes_ = maxBytes;
    return DropOldest();
}

void LogLines::Push(QString line, bool startsEntry, Stamp stamp) {
    // A decoded text may hold far more room than characters; the bound counts characters.
    if (line.capacity() > line.size() + line.size() / 4 + 16)
        line.squeeze();
    senders_.Hold(stamp.sender);
    LineRecord record{std::move(line), 0, 0, stamp.sender, startsEntry, stamp.time};
    if (!lines_.empty()) {
        const LineRecord& last = lines_.back();
        record.firstUnit = last.firstUnit + UnitsIn(last.text.size());
        record.firstChar = last.firstChar + last.text.size() + 1;
    }
    length_ += record.text.size() + 1;
    lines_.push_back(std::move(record));
}

void LogLines::PopFront() {
    LineRecord& front = lines_.front();
    length_ -= front.text.size() + 1;
    senders_.Release(front.sender);
    // The marker is the box's own line, never text that was received.
    if (keepDropped_ && !hasMarker_)
        dropped_.push_back({base_, std::move(front.text)});
    lines_.pop_front();
    ++base_;
}

bool LogLines::DropOldest() {
    // The newest line is always kept whole, even alone above the bound: cutting it would show a
    // text that was never received.
    const std::size_t keptAlways = hasMarker_ ? 2 : 1;
    if (Bytes() <= maxBytes_ || lines_.size() <= keptAlways)
        return false;
    if (hasMarker_) {
        PopFront(); // the old marker: a new one takes its place below
        hasMarker_ = false;
    }
    const QString marker = DroppedMarker();
    const qint64 markerBytes = (marker.size() + 1) * 2 + kLineBytes;
    do {
        PopFront();
    } while (lines_.size() > 1 && Bytes() + markerBytes > maxBytes_);
    // The marker takes the id and the place of the last line dropped.
    const LineRecord& first = lines_.front();
    lines_.push_front({marker, first.firstUnit - 1, first.firstChar - marker.size() - 1});
    --base_;
    length_ += marker.size() + 1;
    hasMarker_ = true;
    return true;
}

void LogLines::NoSuchLine(qint64 id) const {
    qFatal("log line %lld asked for, but only lines %lld to %lld are kept", id, FirstLine(), EndLine() - 1);
}

QString LogLines::LinesText(qint64 from, qint64 to) const {
    from = qMax(from, FirstLine());
    to = qMin(to, EndLine());
    if (to <= from)
        return {};
    QString text;
    text.reserve(qsizetype(At(to - 1).firstChar - At(from).firstChar) + At(to - 1).text.size() + 1);
    for (qint64 id = from; id < to; ++id) {
        text += Line(id);
        text += u'\n';
    }
    return text;
}

LogPosition LogLines::End() const {
    return lines_.empty() ? Start() : LogPosition{EndLine() - 1, lines_.back().text.size()};
}

LogPosition LogLines::Clamped(LogPosition position) const {
    if (lines_.empty() || position < Start())
        return Start();
    if (End() < position)
        return End();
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
    text += QStringView(Line(to.line)).left(to.offset);
    return text;
}

qsizetype LogLines::OffsetOf(LogPosition position) const {
    if (lines_.empty())
        return 0;
    position = Clamped(position);
    return qsizetype(At(position.line).firstChar - lines_.front().firstChar) + position.offset;
}

LogPosition LogLines::PositionAt(qsizetype offset) const {
    if (lines_.empty() || offset <= 0)
        return Start();
    if (offset >= length_)
        return End();
    const qint64 wanted = lines_.front().firstChar + offset;
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), wanted,
                         [](qint64 value, const LineRecord& record) { return value < record.firstChar; });
    const auto line = after - 1;
    // An offset on a line break stays at the end of the line it ends.
    return {base_ + qint64(line - lines_.begin()), qsizetype(wanted - line->firstChar)};
}

qint64 LogLines::UnitIndex(LogPosition position) const {
    if (lines_.empty())
        return 0;
    position = Clamped(position);
    return At(position.line).firstUnit - lines_.front().firstUnit + position.offset / kScrollUnitLength;
}

qint64 LogLines::LineOfUnit(qint64 index) const {
    if (lines_.empty())
        return base_;
    const qint64 wanted = lines_.front().firstUnit + index;
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), wanted,
                         [](qint64 value, const LineRecord& record) { return value < record.firstUnit; });
    return base_ + qMax<qint64>(0, qint64(after - lines_.begin()) - 1);
}

void LogLines::KeepDropped(bool keep) {
    keepDropped_ = keep;
    if (!keep)
        dropped_.clear();
}

std::vector<DroppedLine> LogLines::TakeDropped() {
    return std::exchange(dropped_, {});
}

} // namespace platform
