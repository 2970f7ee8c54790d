#pragma once

#include "BoxRecorder.h"
#include "Exception.h"
#include "SocketTypes.h"

#include <QStringList>
#include <functional>

namespace foundationtest {

// What handlers and the error report did, in the order they did it. Reports are recorded by a
// BoxRecorder and merged into the log at the next note, so the log shows where each report fell
// between the handlers.
class EventLog {
public:
    void Note(const QString& event) {
        MergeReports();
        entries_.append(event);
    }

    void NoteError(platform::TErrorEvent event, int code) {
        static const char* const kinds[] = {"general",    "send",   "receive", "connect",
                                            "disconnect", "accept", "lookup"};
        Note(QStringLiteral("error %1 %2").arg(QLatin1String(kinds[event])).arg(code));
    }

    QStringList Entries() {
        MergeReports();
        return entries_;
    }

    int Count(const QString& event) { return int(Entries().count(event)); }
    qsizetype Reports() const { return boxes_.boxes.size(); }
    const testsupport::BoxRecorder& Boxes() const { return boxes_; }

private:
    void MergeReports() {
        for (; merged_ < boxes_.boxes.size(); ++merged_)
            entries_.append(QStringLiteral("report: ") + boxes_.boxes[merged_].text);
    }

    testsupport::BoxRecorder boxes_;
    QStringList entries_;
    qsizetype merged_ = 0;
};

// The text of the platform failure fn raises; empty when it raises none.
inline QString FailureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const platform::Exception& failure) {
        return failure.Message();
    }
    return {};
}

} // namespace foundationtest
