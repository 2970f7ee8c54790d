/*
 * Formats durations, ratios and pass marks for table rows; durations below ten seconds stay in ms,
 * so Seconds(9.99) gives 9990 ms.
 */
#include "FigureText.h"

namespace bench {

QString Seconds(double seconds) {
    return seconds >= 10 ? QString::number(seconds, 'f', 1) + QStringLiteral(" s")
                         : QString::number(seconds * 1000, 'f', 0) + QStringLiteral(" ms");
}

QString Times(double ratio) {
    return QString::number(ratio, 'f', ratio >= 10 ? 0 : 1) + QStringLiteral("×");
}

QString Met(bool met) {
    return met ? QStringLiteral("yes") : QStringLiteral("NO");
}

} // namespace bench
