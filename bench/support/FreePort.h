#pragma once

#include <cstdint>

namespace bench {

// A port on which nothing listens now: bound on loopback, then released. 0 when none was found.
std::uint16_t FreePort();

} // namespace bench
