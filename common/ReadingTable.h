#pragma once

#include <QtGlobal>
#include <atomic>
#include <memory>

namespace common {

// What each character of a code set reads as, by its index among the code set's characters,
// filled in as characters are first seen and kept for the run. Only the pages that hold a
// character seen so far take memory. Readers on several threads may look up and fill at once:
// an entry is written whole, and a reading written twice is the same reading.
class ReadingTable {
public:
    // A reading: one UTF-16 unit, or two (a surrogate pair) with the second in the high half.
    // 0 for a character not yet read.
    using Reading = quint32;

    explicit ReadingTable(quint32 count);
    ~ReadingTable();
    ReadingTable(const ReadingTable&) = delete;
    ReadingTable& operator=(const ReadingTable&) = delete;

    Reading At(quint32 index) const {
        const Page* page = pages_[index / kPageEntries].load(std::memory_order_acquire);
        return page == nullptr ? 0 : page->entries[index % kPageEntries].load(std::memory_order_relaxed);
    }
    void Set(quint32 index, Reading reading);

private:
    static constexpr quint32 kPageEntries = 4096;
    struct Page {
        std::atomic<Reading> entries[kPageEntries]{};
    };

    quint32 pageCount_;
    std::unique_ptr<std::atomic<Page*>[]> pages_;
};

} // namespace common
