/*
 * Keeps the two ends of the user's selection in the log and answers what the view asks of it: the
 * selected text, the part of one laid-out piece it covers, and where the ends move once the kept
 * lines begin later. Each answer works from Range(), so anchor and cursor may come in either
 * order.
 */
#include "LogSelection.h"

namespace platform {

void LogSelection::Set(LogPosition anchor, LogPosition cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
}

QString LogSelection::Text(const LogLines& lines) const {
    const auto [from, to] = Range();
    return lines.TextBetween(from, to);
}

std::optional<std::pair<qsizetype, qsizetype>> LogSelection::In(const LogChunk& chunk) const {
    const auto [from, to] = Range();
    if (from == to || chunk.line < from.line || chunk.line > to.line)
        return std::nullopt;
    // Clips the selection to the piece, then makes it relative: a piece from 10 to 30 on the first
    // selected line, whose offset is 15, with the end on a later line, gives 15 and 30, returned
    // as 5 and 20.
    const qsizetype selectedFrom = qMax(chunk.start, chunk.line == from.line ? from.offset : 0);
    const qsizetype selectedTo = qMin(chunk.layoutEnd, chunk.line == to.line ? to.offset : chunk.layoutEnd);
    if (selectedTo <= selectedFrom)
        return std::nullopt;
    return std::pair{selectedFrom - chunk.start, selectedTo - chunk.start};
}

void LogSelection::KeepInRange(LogPosition start) {
    // A place on the start's own line moves to the start as well.
    const auto kept = [&start](LogPosition place) { return place.line <= start.line ? start : place; };
    anchor_ = kept(anchor_);
    cursor_ = kept(cursor_);
}

} // namespace platform
