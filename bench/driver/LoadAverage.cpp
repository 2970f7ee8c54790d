/*
 * Reads the first three space-separated fields of /proc/loadavg. Returns "?" when the file cannot
 * be opened.
 */
#include "LoadAverage.h"

#include <QFile>

namespace bench {

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

} // namespace bench
