/*
 * Runs a local event loop that a precise timer polls, and quits it once the condition holds or the
 * timeout has passed.
 */
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace testkit {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    // Checking once before anything else skips the event loop when the condition already holds.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(pollMs);
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        } else if (clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return reached;
}

} // namespace testkit
