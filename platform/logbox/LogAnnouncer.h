#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QAccessibleEvent;
class QObject;

namespace platform {

class LogLines;

// Tells a screen reader how the log box's text changed: each new entry as inserted text, the
// lines the bound dropped as removed text, the marker that took their place as inserted text.
// Told at most once a frame, so that a flood cannot swamp the screen reader or the window: the
// first kEntriesOneByOne new entries each as an event of its own, any more together in one.
// Also tells where the user put the caret, and when the box's description (the facts of the entry
// at the caret) changed, so that a screen reader never says stale facts.
class LogAnnouncer {
public:
    // Where the events go; by default the accessibility framework, while a screen reader listens.
    using Tell = std::function<void(QAccessibleEvent&)>;
    static constexpr int kEntriesOneByOne = 16;

    LogAnnouncer(QObject* box, LogLines& lines, Tell tell = {});

    // While set, the events of every announcer made without a Tell of its own go here instead of
    // to the accessibility framework: for tests, whose platform has no screen reader to listen.
    static void SetRecorder(Tell recorder);

    // Tells what changed since the last call.
    void Announce();
    // Tells that all text goes; to be called just before the lines are cleared.
    void AnnounceClearing();
    void AnnounceCaret(qsizetype offset);
    // Tells the description when it differs from the one told last.
    void AnnounceDescription(const QString& description);
    // Whether anyone is told; what is not told need not be worked out.
    bool Listening() const;

private:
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
    QString toldDescription_;
};

} // namespace platform
