/*
 * Allocates pages of readings on first Set and frees them only in the destructor, so a page that
 * At has loaded stays valid while the table lives.
 */
#include "ReadingTable.h"

namespace common {

// Division rounds down, so one page is added: count 5000 gives 5000 / 4096 + 1 = 2 pages.
ReadingTable::ReadingTable(quint32 count)
    : pageCount_(count / kPageEntries + 1)
    , pages_(std::make_unique<std::atomic<Page*>[]>(pageCount_)) {}

ReadingTable::~ReadingTable() {
    for (quint32 page = 0; page < pageCount_; ++page)
        delete pages_[page].load(std::memory_order_relaxed);
}

void ReadingTable::Set(quint32 index, Reading reading) {
    std::atomic<Page*>& slot = pages_[index / kPageEntries];
    Page* page = slot.load(std::memory_order_acquire);
    if (page == nullptr) {
        auto* fresh = new Page;
        // Another thread may have added the page meanwhile: then its page is the one.
        if (slot.compare_exchange_strong(page, fresh, std::memory_order_acq_rel))
            page = fresh;
        else
            delete fresh;
    }
    page->entries[index % kPageEntries].store(reading, std::memory_order_relaxed);
}

} // namespace common
