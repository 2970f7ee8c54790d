#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace testkit {
class PaintCounter;
}

namespace bench {

// Tells when a window's log shows all that was sent to it: the rig reports each read the log took,
// the watch counts the paints of the log's view. Cheap while reads keep coming: the log is only
// measured when no read ran since the last check.
class LogWatch {
public:
    explicit LogWatch(QObject* view);
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Called after each read whose text went to the log.
    void NoteRead();
    // True once no read ran since the last call, holds(reads) says the log holds everything, and,
    // when awaitPaint, the view has painted after the last read.
    bool ShowsAll(const std::function<bool(std::uint64_t reads)>& holds, bool awaitPaint = true);

private:
    std::unique_ptr<testkit::PaintCounter> paints_;
    int paintsAtLastRead_ = 0;
    std::uint64_t reads_ = 0;
    std::uint64_t readsAtLastCheck_ = ~std::uint64_t(0);
};

} // namespace bench
