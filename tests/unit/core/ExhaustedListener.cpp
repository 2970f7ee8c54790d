// A listener that runs with only a few descriptors to spare, driven by
// tst_descriptorexhaustion.cpp through its standard streams. It prints "port <n>" once listening
// and, after each accepted connection, "accepted <count> full" when that connection took the last
// descriptor the process may open, "accepted <count> free" otherwise; it answers every line on its
// standard input with "cpu <milliseconds> <passes>" (its processor time and the passes of its
// event loop so far) and ends at the end of its input.

#include "DescriptorLimit.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Descriptors left free beyond those open at start: the accepted connections may use these.
constexpr int kSpareDescriptors = 4;

void Print(const QByteArray& line) {
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) != text.size())
        QCoreApplication::exit(2);
}

std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr)
        return open;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.')
            open.insert(atoi(entry->d_name));
    }
    open.erase(dirfd(directory));
    closedir(directory);
    return open;
}

// New descriptors take the lowest free numbers below the limit, so the limit goes just past the
// kSpareDescriptors-th free number.
bool LimitDescriptors() {
    const std::set<int> open = OpenDescriptors();
    if (open.empty())
        return false;
    int limit = 0;
    for (int free = 0; free < kSpareDescriptors; ++limit) {
        if (open.count(limit) == 0)
            ++free;
    }
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0)
        return false;
    current.rlim_cur = rlim_t(limit);
    return setrlimit(RLIMIT_NOFILE, &current) == 0;
}

// Whether the process may open one more descriptor: tried, not inferred from a quiet listener.
bool DescriptorsAllOpen() {
    const int spare = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (spare >= 0) {
        ::close(spare);
        return false;
    }
    return errno == EMFILE;
}

qint64 ProcessorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Passes of the event loop that were about to wait: a loop that spins makes thousands a second,
// however little processor time a busy machine gives it.
int passes = 0;

void AnswerInput() {
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        QCoreApplication::quit();
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (buffer[i] == '\n')
            Print("cpu " + QByteArray::number(ProcessorMs()) + ' ' + QByteArray::number(passes));
    }
}

// Runs one connection through the listener from accept to close while descriptors are plenty.
// Sanitizer builds open descriptors of their own the first time they check a code path; done
// here, their checks do not fail later for want of a descriptor.
bool ExerciseOnce(platform::TServerSocket& server) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(server.LocalPort()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    QDeadlineTimer deadline(5000);
    while (server.ActiveConnections() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::close(fd);
    while (server.ActiveConnections() != 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !deadline.hasExpired();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TServerSocket server;
    server.SetActive(true);
    if (!ExerciseOnce(server))
        return 4;
    int accepted = 0;
    server.OnAccept = [&](platform::TCustomWinSocket*) {
        Print("accepted " + QByteArray::number(++accepted) + (DescriptorsAllOpen() ? " full" : " free"));
    };

    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
                     [] { ++passes; });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &AnswerInput);
    if (!LimitDescriptors())
        return 3;
    Print("port " + QByteArray::number(server.LocalPort()));
    const int result = app.exec();
    // Tearing down may need descriptors too (sanitizer builds check every destructor call).
    platform::RaiseDescriptorLimit();
    return result;
}
