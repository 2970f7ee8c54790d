#pragma once

#include <cstddef>

namespace platform {

// Asks the system for the memory pages of a large buffer that is about to be written, all in one
// call. A fresh buffer's pages are otherwise made one fault at a time as the writes reach them,
// and for the received text that the log keeps, those faults cost more than decoding it (half the
// client's time under a flood, on a virtual machine). Buffers below kMinBytes are left alone: they
// mostly come from memory the process already has. Where the system cannot do it (a kernel older
// than 5.14), nothing changes: the pages come as the writes reach them.
class FreshPages {
public:
    static constexpr std::size_t kMinBytes = 64 * 1024;
    static void MakeWritable(void* data, std::size_t size);
};

} // namespace platform
