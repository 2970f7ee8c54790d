/*
 * Drives a LogSearch in short slices on a single-shot timer, so a long log is searched and counted
 * without holding up input. Start and Step seek a match; when a seek finishes within a slice, the
 * match is kept as current and handed to Show. Every slice emits StatusChanged for the find bar.
 */
#include "LogFind.h"

#include "HandlerGuard.h"

#include <QDeadlineTimer>

namespace platform {

LogFind::LogFind(const LogLines& lines, Show show, QObject* parent)
    : QObject(parent)
    , lines_(lines)
    , show_(std::move(show))
    , search_(lines) {
    slice_.setSingleShot(true);
    connect(&slice_, &QTimer::timeout, this, Guarded([this] { WorkSlice(); }));
}

void LogFind::Start(const QString& pattern, LogPosition from) {
    active_ = true;
    current_.reset();
    search_.SetPattern(pattern);
    search_.Seek(from, true);
    WorkSlice(); // a short log answers at once, within the key press that asked
}

void LogFind::Step(bool forward, LogPosition from) {
    if (!active_)
        return;
    if (const std::optional<LogPosition> current = Current())
        from = forward ? LogPosition{current->line, current->offset + 1} : *current;
    search_.Seek(from, forward);
    WorkSlice();
}

void LogFind::Stop() {
    active_ = false;
    current_.reset();
    search_.SetPattern({});
    slice_.stop();
    emit StatusChanged();
}

void LogFind::LinesChanged() {
    // A running timer already has a slice coming that will see the change; otherwise one is
    // queued.
    if (active_ && search_.HasPattern() && !slice_.isActive())
        slice_.start(kPauseMs);
}

// The current match, while its line is kept.
std::optional<LogPosition> LogFind::Current() const {
    if (current_ && current_->line >= search_.FirstSearchable() && current_->line < lines_.EndLine())
        return current_;
    return std::nullopt;
}

void LogFind::WorkSlice() {
    const bool wasSeeking = search_.Seeking();
    const bool more = search_.Work(QDeadlineTimer(kSliceMs));
    // The match is shown only when this slice ended a seek, not on slices that only go on
    // counting.
    if (wasSeeking && !search_.Seeking()) {
        current_ = search_.Found();
        if (current_)
            show_(*current_, {current_->line, current_->offset + search_.PatternLength()});
    }
    // While work remains the timer is restarted, giving other events a turn between slices.
    if (more)
        slice_.start(kPauseMs);
    emit StatusChanged();
}

LogFindStatus LogFind::Status() const {
    LogFindStatus status;
    status.active = active_ && search_.HasPattern();
    if (!status.active)
        return status;
    status.searching = search_.Seeking();
    status.counted = search_.Counted();
    status.count = search_.Count();
    if (const std::optional<LogPosition> current = Current()) {
        status.number = search_.NumberOf(*current);
        status.line = lines_.Line(current->line);
    }
    return status;
}

} // namespace platform
