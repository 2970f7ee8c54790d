/*
 * Runs a helper process and reads its answers line by line. Start ties the process's output to
 * Collect, which adds what arrived to pending_ and moves each finished line into lines_.
 * NextAnswer waits until a line is queued or the process has ended, collects once more, then
 * splits the oldest line into words. Stop and the destructor close the input, wait, and kill the
 * process if it is still there. Finish only closes the input and waits.
 */
#include "ChildProcess.h"

#include "WaitUntil.h"

namespace testkit {

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kLeaveTimeoutMs = 3000;

} // namespace

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Start(const QString& program, const QStringList& arguments) {
    // The connection is made before the start so output written right after starting is gathered
    // as it arrives.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { Collect(); });
    process_.start(program, arguments);
    return process_.waitForStarted(kStartTimeoutMs);
}

void ChildProcess::Send(const QString& command) {
    process_.write((command + u'\n').toUtf8());
    process_.waitForBytesWritten(kStartTimeoutMs);
}

QStringList ChildProcess::NextAnswer(int timeoutMs) {
    WaitUntil([this] { return !lines_.isEmpty() || !Running(); }, timeoutMs);
    Collect(); // what a process wrote just before it ended
    if (lines_.isEmpty())
        return {};
    return QString::fromUtf8(lines_.takeFirst()).split(u' ', Qt::SkipEmptyParts);
}

QString ChildProcess::EndText() const {
    if (process_.error() == QProcess::FailedToStart)
        return QStringLiteral("did not start (%1)").arg(process_.errorString());
    if (Running())
        return QStringLiteral("still running");
    // On a crash the exit code holds the signal's number.
    return process_.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("killed by signal %1").arg(process_.exitCode())
               : QStringLiteral("exited with code %1").arg(process_.exitCode());
}

QString ChildProcess::ErrorText() {
    return QString::fromLocal8Bit(process_.readAllStandardError()).simplified();
}

void ChildProcess::Stop() {
    if (!Running())
        return;
    process_.closeWriteChannel();
    // Closing the input lets a process that ends at end of input leave by itself; it is killed
    // only after kLeaveTimeoutMs, 3000 ms, and again given that long to go.
    if (!process_.waitForFinished(kLeaveTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kLeaveTimeoutMs);
    }
}

bool ChildProcess::Finish(int timeoutMs) {
    process_.closeWriteChannel();
    // A process that has already ended is not waited for; its recorded exit status decides the
    // result.
    return (!Running() || process_.waitForFinished(timeoutMs)) &&
           process_.exitStatus() == QProcess::NormalExit;
}

void ChildProcess::Collect() {
    pending_ += process_.readAllStandardOutput();
    // Bytes after the last newline stay in pending_ until a later read ends their line; "ok 1\nok"
    // queues "ok 1" and keeps "ok".
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        lines_.append(pending_.left(end));
        pending_.remove(0, end + 1);
    }
}

} // namespace testkit
