#pragma once

#include <cstdint>
#include <netinet/in.h>

namespace testkit {

// The address of the port on 127.0.0.1, ready for bind or connect; port 0 lets the system choose.
sockaddr_in LoopbackAddress(std::uint16_t port);

// A blocking TCP connection to the port on 127.0.0.1 (on loopback it opens at once, or is refused);
// -1 when it cannot be made.
int ConnectToLoopback(std::uint16_t port);

// Starts a connection to 127.0.0.1:port without waiting for it to open; -1 when no socket could be
// made or the attempt failed at once. A listener whose queue is full leaves the attempt unanswered.
int StartLoopbackConnect(std::uint16_t port);

// A port on 127.0.0.1 on which nothing listens now: bound with the system's choice, then released.
// 0 when no port could be bound.
std::uint16_t FreePort();

} // namespace testkit
