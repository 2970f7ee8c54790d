#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace testkit {

// A 10 ms timer in the GUI thread's event loop that remembers how late its worst tick came: the
// longest the window could not respond while the load ran.
class LatenessProbe : public QObject {
public:
    static constexpr int kIntervalMs = 10;

    LatenessProbe();
    void Start();
    void Stop();
    // Starts the current interval afresh and keeps the worst so far: what the caller itself just
    // did in the loop's thread is not the loop's lateness.
    void Restart();
    double WorstMs() const { return double(worstNs_) / 1e6; }
    // The worst lateness counting only the time this thread was running: on a busy machine a tick
    // is also late while the thread waits for a core, which is not the program's doing.
    double WorstBusyMs() const { return double(worstBusyNs_) / 1e6; }

private:
    void Tick();

    QTimer timer_;
    std::int64_t lastNs_ = 0;
    std::int64_t worstNs_ = 0;
    std::int64_t lastCpuNs_ = 0;
    std::int64_t worstBusyNs_ = 0;
};

} // namespace testkit
