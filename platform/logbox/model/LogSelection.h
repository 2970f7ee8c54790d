#pragma once

#include "LineWrap.h"
#include "LogLines.h"

#include <QString>
#include <optional>
#include <utility>

namespace platform {

// What the user selected in the log: from the anchor, where the selection started, to the cursor,
// where it ends now (either may come first). Both name kept lines only: KeepInRange() moves them
// when lines go.
class LogSelection {
public:
    LogPosition Anchor() const { return anchor_; }
    LogPosition Cursor() const { return cursor_; }
    bool IsEmpty() const { return anchor_ == cursor_; }
    // The selected places, the earlier one first.
    std::pair<LogPosition, LogPosition> Range() const { return std::minmax(anchor_, cursor_); }
    void Set(LogPosition anchor, LogPosition cursor);
    QString Text(const LogLines& lines) const;
    // The selected characters of a laid-out piece, as offsets from its start; none when the
    // selection misses the piece.
    std::optional<std::pair<qsizetype, qsizetype>> In(const LogChunk& chunk) const;

    // A place on a line up to the first kept one (the bound dropped it, or its id went to the
    // marker) moves to the start of the kept text.
    void KeepInRange(LogPosition start);

    // Whether the user is dragging out the selection with the mouse.
    bool Dragging() const { return dragging_; }
    void SetDragging(bool dragging) { dragging_ = dragging; }

private:
    LogPosition anchor_;
    LogPosition cursor_;
    bool dragging_ = false;
};

} // namespace platform
