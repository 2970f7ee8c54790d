/*
 * Drives a program through QProcess. Output() and Errors() append each read to output_ and
 * errors_, since QProcess's reads drain its buffers, and they return everything seen so far. Waits
 * poll a condition between five-millisecond rounds of the Qt event loop, so windows keep working.
 */
#include "RealPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace {

// How long the program gets to leave once the test is over, before it is killed.
constexpr int kLeaveMs = 2000;

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

// Closing standard input first lets the program leave by itself; it is killed only after kLeaveMs.
RealPeer::~RealPeer() {
    if (Finished())
        return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kLeaveMs)) {
        process_.kill();
        process_.waitForFinished(kLeaveMs);
    }
}

bool RealPeer::Start(const QString& program, const QStringList& arguments) {
    process_.start(program, arguments);
    return process_.waitForStarted();
}

void RealPeer::Type(const QByteArray& bytes) {
    process_.write(bytes);
    process_.waitForBytesWritten();
}

void RealPeer::EndInput() {
    process_.closeWriteChannel();
}

bool RealPeer::WaitListening(int timeoutMs) {
    // "istening on" matches both "Listening on" and "listening on".
    return RunUntil([this] { return Errors().contains("istening on"); }, timeoutMs);
}

bool RealPeer::WaitFinished(int timeoutMs) {
    return RunUntil([this] { return Finished(); }, timeoutMs);
}

QByteArray RealPeer::Output() {
    output_ += process_.readAllStandardOutput();
    return output_;
}

QByteArray RealPeer::Errors() {
    errors_ += process_.readAllStandardError();
    return errors_;
}
