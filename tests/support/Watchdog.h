#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

// Ends the test process with a message naming the step when one step takes longer than its
// limit: a step that hangs would otherwise block the suite until ctest's timeout, with no word of
// what hung. The limit is generous; it only tells a hang from a slow machine.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Runs one step under the watch; `what` names it if it hangs.
    template <class Step> auto Watch(const QString& what, Step step) {
        Arm(what);
        struct Disarm {
            Watchdog* watchdog;
            ~Disarm() { watchdog->Arm({}); }
        } disarm{this};
        return step();
    }

private:
    void Arm(const QString& what);
    void Run();

    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QString what_; // empty while no step runs
    std::chrono::steady_clock::time_point deadline_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace testsupport
