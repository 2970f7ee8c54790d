#pragma once

#include <cstdint>

namespace bench {

// A blocking TCP connection to the port on 127.0.0.1; -1 when it cannot be made.
int ConnectToLoopback(std::uint16_t port);

} // namespace bench
