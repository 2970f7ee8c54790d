#pragma once

#include <QtGlobal>
#include <functional>

class QAccessibleEvent;
class QObject;
class QString;

namespace platform {

class LogLines;

// Tells a screen reader how the log box's text changed: each new entry as inserted text, the
// lines the bound dropped as removed text, the marker that took their place as inserted text.
// Told at most once a frame, so that a flood cannot swamp the screen reader or the window: the
// first kEntriesOneByOne new entries each as an event of its own, any more together in one.
class LogAnnouncer {
public:
    // Where the events go; by default the accessibility framework, while a screen reader listens.
    using Tell = std::function<void(QAccessibleEvent&)>;
    static constexpr int kEntriesOneByOne = 16;

    LogAnnouncer(QObject* box, LogLines& lines, Tell tell = {});

    // Tells what changed since the last call.
    void Announce();
    // Tells that all text goes; to be called just before the lines are cleared.
    void AnnounceClearing();

private:
    bool Listening() const;
    void Send(QAccessibleEvent& event);
    void AnnounceDropped();
    void AnnounceAppended();
    void AnnounceInserted(qint64 fromLine, qint64 toLine);
    void Insert(qsizetype position, const QString& text);

    QObject* box_;
    LogLines& lines_;
    Tell tell_;
    qint64 toldEnd_;          // the first line not told yet
    bool toldMarker_ = false; // whether the reader has been told of the marker line
};

} // namespace platform
