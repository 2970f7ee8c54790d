#include "LogModel.h"

#include "DroppedMarker.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

QString Quoted(const QString& text) {
    constexpr int kShown = 40;
    return u'"' +
           (text.size() > kShown ? text.left(kShown) + QStringLiteral("…(%1)").arg(text.size()) : text) +
           u'"';
}

} // namespace

void LogModel::Append(const QString& text, const QString& sender) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(breaks))
        lines_.push_back({nextSerial_++, line, sender});
}

void LogModel::Clear() {
    lines_.clear();
    dropped_ = false;
    // The start of a text that has no line yet is the start of the first line to come.
    anchor_ = cursor_ = {nextSerial_, 0};
    caretPlaced_ = false;
}

QString LogModel::Follow(const QString& boxText) {
    if (!boxText.isEmpty() && !boxText.endsWith(u'\n'))
        return QStringLiteral("the text does not end in a line break");
    QStringList box = boxText.split(u'\n');
    box.removeLast();
    const auto matchesNewest = [this](const QStringList& held) {
        if (held.size() > qsizetype(lines_.size()))
            return false;
        const qsizetype from = qsizetype(lines_.size()) - held.size();
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held[i] != lines_[std::size_t(from + i)].text)
                return false;
        return true;
    };
    // A text whose first line reads like the marker may also be the marker in place of that line:
    // then the box is within its bound only if it dropped that line.
    const bool overBound = lines_.size() > 1 && Bytes(QList<Line>(lines_.begin(), lines_.end())) > maxBytes_;
    const bool unchanged = !dropped_ && box.size() == qsizetype(lines_.size()) && matchesNewest(box) &&
                           !(overBound && box.front() == testkit::kDroppedMarker);
    if (!unchanged && (box.isEmpty() || box.front() != testkit::kDroppedMarker ||
                       !matchesNewest(box.mid(1)) || (box.size() == 1 && !lines_.empty())))
        return QStringLiteral(
                   "holds %1 lines from %2 to %3; of the %4 lines appended from %5 to %6 it should "
                   "hold the newest, behind the marker once any went")
            .arg(box.size())
            .arg(Quoted(box.value(0)), Quoted(box.value(box.size() - 1)))
            .arg(lines_.size())
            .arg(Quoted(lines_.empty() ? QString() : lines_.front().text),
                 Quoted(lines_.empty() ? QString() : lines_.back().text));
    std::optional<Line> lastDropped;
    const qsizetype kept = unchanged ? box.size() : box.size() - 1;
    if (kept < qsizetype(lines_.size())) {
        lines_.erase(lines_.begin(), lines_.end() - kept - 1);
        lastDropped = lines_.front();
        lines_.pop_front();
        dropped_ = true;
        ++drops_;
        PlacesFollowDrop();
    }
    return CheckBound(lastDropped);
}

// The box may go over its bound only to keep the newest line whole; and a line it dropped must
// not have fitted in beside the ones it kept.
QString LogModel::CheckBound(const std::optional<Line>& dropped) const {
    const QList<Line> held = Held();
    const qint64 bytes = Bytes(held);
    if (bytes > maxBytes_ && lines_.size() > 1)
        return QStringLiteral("holds %1 bytes, over its bound of %2").arg(bytes).arg(maxBytes_);
    if (dropped && Bytes(held + QList<Line>{*dropped}) <= maxBytes_)
        return QStringLiteral("dropped %1, which fitted within the bound of %2")
            .arg(Quoted(dropped->text))
            .arg(maxBytes_);
    return {};
}

qint64 LogModel::Bytes(const QList<Line>& lines) const {
    qint64 bytes = 0;
    QSet<QString> senders;
    for (const Line& line : lines) {
        bytes += (line.text.size() + 1) * 2 + kLineBytes;
        if (!line.sender.isEmpty() && !senders.contains(line.sender)) {
            senders.insert(line.sender);
            bytes += line.sender.size() * 2 + kSenderBytes;
        }
    }
    return bytes;
}

// Every place on a line that went, or on the marker that stood for older ones, goes to the start
// of the marker that now stands for them.
void LogModel::PlacesFollowDrop() {
    for (Place* place : {&anchor_, &cursor_}) {
        if (place->serial < FirstSerial())
            *place = {};
    }
}

QList<LogModel::Line> LogModel::Held() const {
    QList<Line> held;
    if (dropped_)
        held.append({-1, testkit::kDroppedMarker, {}});
    held.append(QList<Line>(lines_.begin(), lines_.end()));
    return held;
}

QString LogModel::Text() const {
    QString text;
    for (const Line& line : Held())
        text += line.text + u'\n';
    return text;
}

qsizetype LogModel::Length() const {
    return Text().size();
}

LogModel::Line LogModel::LineAt(qsizetype offset) const {
    const Place place = PlaceAt(offset);
    const QList<Line> held = Held();
    return held.value(IndexOf(place.serial, held));
}

qsizetype LogModel::LineStart(qsizetype offset) const {
    return offset - PlaceAt(offset).offset;
}

LogModel::Place LogModel::PlaceAt(qsizetype offset) const {
    const QList<Line> held = Held();
    if (held.isEmpty())
        return {nextSerial_, 0};
    offset = qMax<qsizetype>(0, offset);
    for (const Line& line : held) {
        if (offset <= line.text.size())
            return {line.serial, offset};
        offset -= line.text.size() + 1;
    }
    return {held.back().serial, held.back().text.size()};
}

qsizetype LogModel::OffsetOf(const Place& place) const {
    qsizetype offset = 0;
    for (const Line& line : Held()) {
        if (line.serial == place.serial)
            return offset + qMin(place.offset, line.text.size());
        offset += line.text.size() + 1;
    }
    return 0;
}

qsizetype LogModel::IndexOf(qint64 serial, const QList<Line>& held) const {
    for (qsizetype i = 0; i < held.size(); ++i)
        if (held[i].serial == serial)
            return i;
    return 0;
}

void LogModel::Select(const Place& anchor, const Place& cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    caretPlaced_ = !lines_.empty() && cursor.serial != lines_.back().serial;
}

QString LogModel::SelectedText() const {
    const std::optional<std::pair<qsizetype, qsizetype>> selection = Selection();
    if (!selection)
        return {};
    const auto [from, to] = *selection;
    // The selection ends within its last line: the line break after the text is never in it.
    return Text().mid(from, qMin(to, Length() - 1) - from);
}

std::optional<std::pair<qsizetype, qsizetype>> LogModel::Selection() const {
    const qsizetype anchor = OffsetOf(anchor_), cursor = OffsetOf(cursor_);
    const auto [from, to] = std::minmax(anchor, cursor);
    if (from == to)
        return std::nullopt;
    return std::pair(from, to);
}

qsizetype LogModel::Caret() const {
    if (lines_.empty() && !dropped_)
        return 0;
    if (caretPlaced_)
        return OffsetOf(cursor_);
    return Length() - (lines_.empty() ? 0 : lines_.back().text.size() + 1);
}
