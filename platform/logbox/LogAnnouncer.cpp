#include "LogAnnouncer.h"

#include "LogLines.h"

#include <QAccessible>

namespace platform {

LogAnnouncer::LogAnnouncer(QObject* box, LogLines& lines, Tell tell)
    : box_(box)
    , lines_(lines)
    , tell_(std::move(tell))
    , toldEnd_(lines.EndLine())
    , toldMarker_(lines.HasMarker()) {}

namespace {

LogAnnouncer::Tell& Recorder() {
    static LogAnnouncer::Tell recorder;
    return recorder;
}

} // namespace

void LogAnnouncer::SetRecorder(Tell recorder) {
    Recorder() = std::move(recorder);
}

bool LogAnnouncer::Listening() const {
    return tell_ || Recorder() ? true : QAccessible::isActive();
}

void LogAnnouncer::Send(QAccessibleEvent& event) {
    if (tell_)
        tell_(event);
    else if (Recorder())
        Recorder()(event);
    else
        QAccessible::updateAccessibility(&event);
}

void LogAnnouncer::Announce() {
    // With nobody listening the dropped lines are not kept; a reader that comes later reads the
    // text as it then is.
    lines_.KeepDropped(Listening());
    if (!Listening()) {
        toldEnd_ = lines_.EndLine();
        toldMarker_ = lines_.HasMarker();
        return;
    }
    AnnounceDropped();
    AnnounceAppended();
}

void LogAnnouncer::AnnounceClearing() {
    Announce();
    if (Listening() && lines_.Length() > 0) {
        QAccessibleTextRemoveEvent removed(box_, 0, lines_.Text());
        Send(removed);
    }
    // The lines that come after the clearing get ids after every id used so far.
    toldEnd_ = lines_.EndLine();
    toldMarker_ = false;
}

// The reader knows the told lines, after the marker if it was told of one: those the bound dropped
// went from the front of that text.
void LogAnnouncer::AnnounceDropped() {
    QString removed;
    for (const DroppedLine& line : lines_.TakeDropped()) {
        if (line.id < toldEnd_) {
            removed += line.text;
            removed += u'\n';
        }
    }
    const QString marker = LogLines::DroppedMarker() + u'\n';
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(box_, toldMarker_ ? int(marker.size()) : 0, removed);
        Send(event);
    }
    if (lines_.HasMarker() && !toldMarker_) {
        Insert(0, marker);
        toldMarker_ = true;
    }
}

void LogAnnouncer::AnnounceAppended() {
    const qint64 firstKept = lines_.FirstLine() + (lines_.HasMarker() ? 1 : 0);
    qint64 from = qMax(toldEnd_, firstKept);
    for (int told = 0; from < lines_.EndLine(); ++told) {
        qint64 to = from + 1;
        if (told + 1 < kEntriesOneByOne) {
            while (to < lines_.EndLine() && !lines_.StartsEntry(to))
                ++to;
        } else {
            to = lines_.EndLine();
        }
        AnnounceInserted(from, to);
        from = to;
    }
    toldEnd_ = lines_.EndLine();
}

void LogAnnouncer::AnnounceCaret(qsizetype offset) {
    QAccessibleTextCursorEvent event(box_, int(offset));
    Send(event);
}

void LogAnnouncer::AnnounceDescription(const QString& description) {
    if (description == toldDescription_)
        return;
    toldDescription_ = description;
    QAccessibleEvent event(box_, QAccessible::DescriptionChanged);
    Send(event);
}

void LogAnnouncer::AnnounceInserted(qint64 fromLine, qint64 toLine) {
    Insert(lines_.OffsetOf({fromLine, 0}), lines_.LinesText(fromLine, toLine));
}

void LogAnnouncer::Insert(qsizetype position, const QString& text) {
    QAccessibleTextInsertEvent event(box_, int(position), text);
    Send(event);
}

} // namespace platform
