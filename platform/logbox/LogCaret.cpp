/*
 * Works out where a screen reader's caret stands from the selection's cursor and the kept lines,
 * and passes its place and the facts of the entry there to the announcer.
 */
#include "LogCaret.h"

#include "LogAnnouncer.h"
#include "LogSelection.h"

namespace platform {

LogCaret::LogCaret(const LogLines& lines, const LogSelection& selection, LogAnnouncer& announcer)
    : lines_(lines)
    , selection_(selection)
    , announcer_(announcer) {}

LogPosition LogCaret::Position() const {
    if (lines_.LineCount() == 0)
        return lines_.Start();
    // Unplaced, the caret is the start of the newest line; a placed cursor is clamped into the
    // kept lines.
    return placed_ ? lines_.Clamped(selection_.Cursor()) : LogPosition{lines_.EndLine() - 1, 0};
}

QString LogCaret::Description() const {
    return lines_.LineCount() == 0 ? QString() : lines_.FactsOf(Position().line).Description();
}

void LogCaret::FollowCursor() {
    placed_ = lines_.LineCount() > 0 && selection_.Cursor().line < lines_.EndLine() - 1;
}

void LogCaret::Tell(bool moved) {
    if (!announcer_.Listening())
        return;
    if (moved)
        announcer_.AnnounceCaret(lines_.OffsetOf(Position()));
    // Told even when the caret did not move; the announcer skips a description equal to the last
    // one told.
    announcer_.AnnounceDescription(Description());
}

} // namespace platform
