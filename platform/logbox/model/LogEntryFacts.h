#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// What the log keeps of an entry besides its text: whom it is from (or for), in the words of the
// log's owner, and when it came. The log knows nothing of who the senders are; it only keeps the
// words, shows them with the time when asked, and can mark every entry of one sender.
struct LogEntryFacts {
    QString sender;  // empty when the owner names nobody
    qint64 time = 0; // seconds since the epoch; 0 when not known

    // Facts with the current time.
    static LogEntryFacts Now(QString sender = {});

    // The sender's words and the local time to the second, "Client Socket3 · 10.0.0.2:5123 · 14:03:22";
    // either alone when the other is not known, empty when neither is.
    QString Description() const;
};

} // namespace platform
