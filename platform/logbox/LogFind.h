#pragma once

#include "LogLines.h"
#include "LogSearch.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace platform {

// Where a find in the log stands, as the find bar shows it.
struct LogFindStatus {
    bool active = false;    // a pattern is being looked for
    bool searching = false; // the match to go to is not known yet
    bool counted = false;   // the count covers every kept line
    qint64 number = 0;      // of the current match, from 1; 0 when there is none or it is not counted yet
    qint64 count = 0;       // matches counted so far
    QString line;           // the line the current match is in
};

// Runs a LogSearch over the log's lines a slice at a time between other events, and hands each
// match it goes to on to be selected and shown. The count goes on as lines come and go, until the
// find ends.
class LogFind : public QObject {
    Q_OBJECT
public:
    // A slice of work, and the pause after it: short enough that a frame, a key or a timer waits
    // no longer than about one slice.
    static constexpr int kSliceMs = 5;
    static constexpr int kPauseMs = 0;
    // Called with the match found: its first place and the place after it.
    using Show = std::function<void(LogPosition from, LogPosition to)>;

    LogFind(const LogLines& lines, Show show, QObject* parent = nullptr);

    // Looks for the pattern from the place on (the first match there or after it).
    void Start(const QString& pattern, LogPosition from);
    // To the next or the previous match, going round the ends of the log; from the place when
    // there is no current match.
    void Step(bool forward, LogPosition from);
    void Stop();
    // Lines were appended or dropped: the count follows them.
    void LinesChanged();
    LogFindStatus Status() const;

signals:
    void StatusChanged();

private:
    std::optional<LogPosition> Current() const;
    void WorkSlice();

    const LogLines& lines_;
    Show show_;
    LogSearch search_;
    QTimer slice_;
    bool active_ = false;
    std::optional<LogPosition> current_;
};

} // namespace platform
