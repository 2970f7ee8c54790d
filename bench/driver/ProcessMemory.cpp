#include "ProcessMemory.h"

#include <QFile>
#include <malloc.h>
#include <unistd.h>

namespace bench {

ProcessMemory ProcessMemory::OfSelf() {
    ProcessMemory memory = Of(qint64(getpid()));
    memory.heapBytes = qint64(mallinfo2().uordblks);
    return memory;
}

ProcessMemory ProcessMemory::Of(qint64 pid) {
    ProcessMemory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            memory.residentBytes = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return memory;
}

} // namespace bench
