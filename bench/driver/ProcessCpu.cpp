#include "ProcessCpu.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace bench {

std::int64_t MainThreadCpuNs(qint64 pid) {
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    // <ns on a processor> <ns waiting for one> <time slices>
    bool ok = false;
    const qint64 running = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
    return ok ? running : -1;
}

std::int64_t ProcessCpuNs(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    std::int64_t sum = 0;
    for (const QString& thread : threads) // a thread that ended meanwhile counts nothing
        sum += std::max<std::int64_t>(0, MainThreadCpuNs(thread.toLongLong()));
    return sum;
}

} // namespace bench
