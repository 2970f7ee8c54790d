#include "FreshPages.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; the C library's headers may be older
#endif

namespace platform {

void FreshPages::MakeWritable(void* data, std::size_t size) {
    if (data == nullptr || size < kMinBytes)
        return;
    static const auto kPage = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Only the whole pages inside the buffer: the bytes are not changed, but a page at either edge
    // may belong to another allocation.
    const std::uintptr_t begin = (std::uintptr_t(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + size) & ~(kPage - 1);
    if (end <= begin)
        return;
    // EINTR: a signal came while the pages were being made; the writes make the rest. Any other
    // failure (EINVAL on an older kernel, ENOMEM) leaves the same: faults as the writes go.
    const int saved = errno;
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    errno = saved;
}

} // namespace platform
