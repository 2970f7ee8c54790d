// A listener that a test runs out of descriptors, driven by tst_descriptorexhaustion.cpp through
// its standard streams. Once it has served one connection of its own and listens, it prints
// "port <n>". After each accepted connection it prints "accepted <count> <peer port> full" when
// that connection took the last descriptor the process may open, "... free" otherwise; after
// each close "closed <count>". It reads and drops what peers send. It answers each line on its
// standard input:
//   "limit <spare>"  lowers its own descriptor limit to leave <spare> descriptors free; "limit <n>"
//                    with the limit now in force, or "limit failed";
//   "cpu"            "cpu <milliseconds> <passes>": its processor time and the passes of its event
//                    loop so far;
// and ends at the end of its input.

#include "DescriptorLimit.h"
#include "Loopback.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Bounds the listener's own first connection; it opens and closes at once on loopback.
constexpr int kExerciseBoundMs = 5000;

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
// spare-th free number. Returns the limit, or -1.
long LimitDescriptors(int spare) {
    const std::set<int> open = OpenDescriptors();
    if (open.empty() || spare <= 0)
        return -1;
    int limit = 0;
    for (int free = 0; free < spare; ++limit) {
        if (open.count(limit) == 0)
            ++free;
    }
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0)
        return -1;
    current.rlim_cur = rlim_t(limit);
    return setrlimit(RLIMIT_NOFILE, &current) == 0 ? limit : -1;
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

QByteArray Answer(const QByteArray& command) {
    const QList<QByteArray> words = command.simplified().split(' ');
    if (words.value(0) == "limit") {
        const long limit = LimitDescriptors(words.value(1).toInt());
        return limit < 0 ? QByteArray("limit failed") : "limit " + QByteArray::number(qint64(limit));
    }
    if (words.value(0) == "cpu")
        return "cpu " + QByteArray::number(ProcessorMs()) + ' ' + QByteArray::number(passes);
    return "unknown " + command;
}

// Commands may arrive split over reads, or several in one.
void AnswerInput(QByteArray& pending) {
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        QCoreApplication::quit();
        return;
    }
    pending.append(buffer, qsizetype(count));
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
        Print(Answer(pending.left(end)));
        pending.remove(0, end + 1);
    }
}

// Runs one connection through the listener from accept to close while descriptors are plenty.
// Sanitizer builds open descriptors of their own the first time they check a code path; done
// here, their checks do not fail later for want of a descriptor.
bool ExerciseOnce(platform::TServerSocket& server) {
    const int fd = testkit::ConnectToLoopback(std::uint16_t(server.LocalPort()));
    if (fd < 0)
        return false;
    QDeadlineTimer deadline(kExerciseBoundMs);
    while (server.ActiveConnections() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::close(fd);
    while (server.ActiveConnections() != 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !deadline.hasExpired();
}

void Report(platform::TServerSocket& server) {
    int accepted = 0;
    server.OnAccept = [accepted](platform::TCustomWinSocket* socket) mutable {
        Print("accepted " + QByteArray::number(++accepted) + ' ' + QByteArray::number(socket->RemotePort()) +
              (DescriptorsAllOpen() ? " full" : " free"));
    };
    int closed = 0;
    server.OnClientDisconnect = [closed](platform::TCustomWinSocket*) mutable {
        Print("closed " + QByteArray::number(++closed));
    };
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TServerSocket server;
    server.SetActive(true);
    if (!ExerciseOnce(server))
        return 4;
    Report(server);

    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
                     [] { ++passes; });
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&pending] { AnswerInput(pending); });
    Print("port " + QByteArray::number(server.LocalPort()));
    const int result = app.exec();
    // Tearing down may need descriptors too (sanitizer builds check every destructor call).
    platform::RaiseDescriptorLimit();
    return result;
}
