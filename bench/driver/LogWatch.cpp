/*
 * Counts the reads reported to it, and watches the view's paints through a PaintCounter.
 */
#include "LogWatch.h"

#include "PaintCounter.h"

namespace bench {

LogWatch::LogWatch(QObject* view)
    : paints_(std::make_unique<testkit::PaintCounter>(view)) {}

LogWatch::~LogWatch() = default;

void LogWatch::NoteRead() {
    ++reads_;
    paintsAtLastRead_ = paints_->paints;
}

bool LogWatch::ShowsAll(const std::function<bool(std::uint64_t reads)>& holds, bool awaitPaint) {
    // Because readsAtLastCheck_ starts at all ones, the first call always returns false, even when
    // there have been no reads.
    if (reads_ != readsAtLastCheck_) {
        readsAtLastCheck_ = reads_;
        return false;
    }
    return holds(reads_) && (!awaitPaint || paints_->paints > paintsAtLastRead_);
}

} // namespace bench
