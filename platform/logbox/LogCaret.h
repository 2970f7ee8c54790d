#pragma once

#include "LogLines.h"

#include <QString>

namespace platform {

class LogAnnouncer;
class LogSelection;

// Where a screen reader reads in the log: the start of the newest line, or where a click, a
// selection or the screen reader itself put the caret (the selection's cursor) on an older line.
// The box's description is the facts of the entry there.
class LogCaret {
public:
    LogCaret(const LogLines& lines, const LogSelection& selection, LogAnnouncer& announcer);

    LogPosition Position() const;
    QString Description() const;
    // The selection's cursor moved: on an older line the caret stays there, on the newest line
    // it goes on following the newest entry.
    void FollowCursor();
    void FollowNewest() { placed_ = false; }
    // Tells a listening screen reader the description, and the caret's place when it moved: once
    // a frame while the caret follows the newest line, at once when it was placed.
    void Tell(bool moved);

private:
    const LogLines& lines_;
    const LogSelection& selection_;
    LogAnnouncer& announcer_;
    bool placed_ = false; // on a line older than the newest
};

} // namespace platform
