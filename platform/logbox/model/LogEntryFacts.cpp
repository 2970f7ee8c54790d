#include "LogEntryFacts.h"

#include <QDateTime>

namespace platform {

LogEntryFacts LogEntryFacts::Now(QString sender) {
    // Seconds since the epoch cost a clock read; the local time is worked out only when shown.
    return {std::move(sender), QDateTime::currentSecsSinceEpoch()};
}

QString LogEntryFacts::Description() const {
    if (time == 0)
        return sender;
    const QString shown = QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
    return sender.isEmpty() ? shown : sender + QStringLiteral(" · ") + shown;
}

} // namespace platform
