#include "ProcessCpu.h"

#include <QFile>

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

} // namespace bench
