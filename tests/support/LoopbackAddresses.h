#pragma once

#include <QByteArray>
#include <cstdint>

// Plain POSIX sockets on a numeric address of either family ("::1", "127.0.0.1"), for tests that
// need IPv6 peers beside IPv4 ones. Descriptors returned are the caller's to close.
namespace testsupport {

// A listener on address:port (port 0: the system's choice); IPv6 only for an IPv6 address, so
// that the same port stays free on IPv4. -1 when the port is taken; any other failure (no IPv6
// loopback, say) ends the test program with a message, so that a missing family never passes.
int ListenOn(const QByteArray& address, std::uint16_t port, int backlog = 5);
// A connection attempt to address:port: blocking (on loopback it completes at once) or begun
// without waiting.
int ConnectTo(const QByteArray& address, std::uint16_t port, bool blocking = true);
// The port a socket is bound to.
std::uint16_t LocalPortOf(int fd);

} // namespace testsupport
