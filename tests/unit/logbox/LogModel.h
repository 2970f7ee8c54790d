#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <compare>
#include <deque>
#include <optional>
#include <utility>

// What a log box should hold, kept apart from the box and as plainly as can be: the lines appended
// since the last clearing, of which the bound lets the box keep the newest, behind one marker line
// once any went; and the selection and the caret, as places in those lines. The model does not
// choose which lines the bound drops: it learns that from the box's text (Follow) and checks that
// the box kept the newest lines, stayed within the bound and dropped none that fitted.
class LogModel {
public:
    // What the bound counts, as its documentation states it: the text as UTF-16 with each line's
    // break, a fixed cost per line, and the words of each sender that a kept line names.
    static constexpr qint64 kLineBytes = 72;
    static constexpr qint64 kSenderBytes = 64;

    struct Line {
        qint64 serial = -1; // the marker's; appended lines count up from 0
        QString text;
        QString sender;
    };
    // A place in a kept line (or the marker line), by the line's serial and a character offset.
    struct Place {
        qint64 serial = -1;
        qsizetype offset = 0;
        auto operator<=>(const Place&) const = default;
    };

    // One entry: a line, or several at CR LF, lone CR and LF.
    void Append(const QString& text, const QString& sender);
    void Clear();
    void SetMaxBytes(qint64 maxBytes) { maxBytes_ = maxBytes; }

    // Takes in the box's text after a step: what it holds must be the marker, when any line went,
    // and then the newest lines appended, within the bound, dropping none that fitted. Places on
    // lines that went move to the start of the marker. Returns what is wrong, or nothing.
    QString Follow(const QString& boxText);
    // How many times lines went since the start, and the first kept line after the marker.
    qint64 Drops() const { return drops_; }
    qint64 FirstSerial() const { return lines_.empty() ? nextSerial_ : lines_.front().serial; }

    // The kept lines, the marker first when there is one.
    QList<Line> Held() const;
    QString Text() const;
    qsizetype Length() const;
    // The kept line at a character offset of Text() (the one a line break ends at its own offset).
    Line LineAt(qsizetype offset) const;
    qsizetype LineStart(qsizetype offset) const;

    // Between offsets and places as a text box has them: offsets outside the text clamp to its
    // ends, and the offset of a line break is the end of the line it ends.
    Place PlaceAt(qsizetype offset) const;
    qsizetype OffsetOf(const Place& place) const;

    // A selection from the anchor to the cursor; the caret is at the cursor when that is on an
    // older line than the newest, and otherwise follows the start of the newest line.
    void Select(const Place& anchor, const Place& cursor);
    QString SelectedText() const;
    // Start and end offsets of the selection; nothing when it is empty.
    std::optional<std::pair<qsizetype, qsizetype>> Selection() const;
    qsizetype Caret() const;
    Place SelectionAnchor() const { return anchor_; }

private:
    qint64 Bytes(const QList<Line>& lines) const;
    QString CheckBound(const std::optional<Line>& dropped) const;
    void PlacesFollowDrop();
    qsizetype IndexOf(qint64 serial, const QList<Line>& held) const;

    std::deque<Line> lines_; // kept or appended since the last Follow; the marker is not among them
    qint64 nextSerial_ = 0;
    bool dropped_ = false; // some line went since the last clearing: the marker shows
    qint64 drops_ = 0;
    qint64 maxBytes_ = qint64(64) * 1024 * 1024;
    Place anchor_{0, 0};
    Place cursor_{0, 0};
    bool caretPlaced_ = false;
};
