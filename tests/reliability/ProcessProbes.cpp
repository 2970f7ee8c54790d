/*
 * Helpers that the reliability suites share: a non-blocking loopback connect, readings of
 * processor time, resident memory and descriptors from /proc, an event-loop wait that blocks for
 * events rather than sleeping, and the size scale read from the environment. The /proc readers
 * return -1 when their file cannot be opened.
 */
#include "ProcessProbes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace reliability {

int StartConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // EINPROGRESS is the normal answer of a non-blocking connect. Any other failure closes the
    // socket and gives -1.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

qint64 ProcessorMs(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold blanks; the fields after its closing parenthesis do not.
    const QByteArray line = stat.readAll();
    // After the command name's closing parenthesis and the blank that follows it, fields[0] is the
    // state, so fields[11] and fields[12] are the 14th and 15th fields of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
    // This converts clock ticks to milliseconds; for example, 300 ticks at 100 per second give
    // 3000 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The resident size is the second field of statm, counted in pages.
    return fields.size() < 2 ? -1 : fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

int OpenDescriptors(pid_t pid) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    return descriptors.exists()
               ? int(descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size())
               : -1;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // bounds each wait for events, so that the deadline is seen
    // With a 5 ms interval, an expired deadline is noticed within about one interval, even when no
    // other event arrives.
    wake.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Blocks until at least one event arrives, so the loop does not spin idly. The condition
        // is checked again after each batch of events.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double Scale() {
    bool valid = false;
    const double scale = qEnvironmentVariable("LINECHAT_RELIABILITY_SCALE").toDouble(&valid);
    // An unset, non-numeric, zero or negative value falls back to 1.
    return valid && scale > 0 ? scale : 1.0;
}

} // namespace reliability
