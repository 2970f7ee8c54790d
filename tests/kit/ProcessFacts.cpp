/*
 * Reads a process's resident memory, processor time and open descriptors from the Linux /proc
 * files. Each reader returns -1 when its file or directory cannot be read, and a negative pid
 * means the calling process.
 */
#include "ProcessFacts.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace testkit {

namespace {

// A negative pid picks /proc/self, so the caller need not know its own pid.
QString ProcFile(qint64 pid, const char* name) {
    return pid < 0 ? QStringLiteral("/proc/self/%1").arg(QLatin1String(name))
                   : QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

} // namespace

qint64 ResidentBytes(qint64 pid) {
    QFile statm(ProcFile(pid, "statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages; multiplying it by the page size
    // gives bytes.
    return fields.size() < 2 ? -1 : fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

qint64 ProcessorMs(qint64 pid) {
    QFile stat(ProcFile(pid, "stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold blanks; the fields after its closing parenthesis do not.
    const QByteArray line = stat.readAll();
    // Skipping the parenthesis and the blank after it makes fields[0] the state, so fields[11] and
    // fields[12] are the 14th and 15th fields of the stat line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
    // This converts clock ticks to milliseconds: 250 ticks at 100 per second give 2500 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

int OpenDescriptors(qint64 pid) {
    const QDir descriptors(ProcFile(pid, "fd"));
    return descriptors.exists()
               ? int(descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size())
               : -1;
}

} // namespace testkit
