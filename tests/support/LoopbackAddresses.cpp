/*
 * Builds a socket address from numeric text and picks IPv6 whenever the text contains a colon. It
 * then opens TCP listening or connecting sockets on that address. A taken port is the one setup
 * failure that is returned; every other failure ends the process through qFatal. LocalPortOf reads
 * back the port a socket is bound to, which is how a caller learns the port the system chose for
 * port 0.
 */
#include "LoopbackAddresses.h"

#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Returns the address in a sockaddr_storage, which is larger than either family's struct, so the
// true size goes out through length for bind and connect. For example, "::1" gives AF_INET6 with
// length set to sizeof(sockaddr_in6).
sockaddr_storage AddressOf(const QByteArray& text, std::uint16_t port, socklen_t& length) {
    sockaddr_storage storage{};
    if (text.contains(':')) {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        // Ports are stored in network byte order.
        address.sin6_port = htons(port);
        if (inet_pton(AF_INET6, text.constData(), &address.sin6_addr) != 1)
            qFatal("not an IPv6 address: %s", text.constData());
        length = sizeof address;
    } else {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        if (inet_pton(AF_INET, text.constData(), &address.sin_addr) != 1)
            qFatal("not an IPv4 address: %s", text.constData());
        length = sizeof address;
    }
    return storage;
}

} // namespace

int ListenOn(const QByteArray& text, std::uint16_t port, int backlog) {
    socklen_t length = 0;
    const sockaddr_storage address = AddressOf(text, port, length);
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        qFatal("no socket for %s: %s", text.constData(), std::strerror(errno));
    const int yes = 1;
    // With V6ONLY set, an IPv6 listener does not also take the IPv4 side, so the same port number
    // can still be bound on 127.0.0.1.
    if (address.ss_family == AF_INET6 && setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes) != 0)
        qFatal("IPV6_V6ONLY: %s", std::strerror(errno));
    // Only EADDRINUSE is reported to the caller: the descriptor is closed and -1 is returned. Any
    // other bind error is fatal.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno != EADDRINUSE)
            qFatal("cannot bind %s: %s (no loopback address of that family?)", text.constData(),
                   std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (::listen(fd, backlog) != 0)
        qFatal("cannot listen on %s: %s", text.constData(), std::strerror(errno));
    return fd;
}

int ConnectTo(const QByteArray& text, std::uint16_t port, bool blocking) {
    socklen_t length = 0;
    const sockaddr_storage address = AddressOf(text, port, length);
    const int fd =
        ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        qFatal("no socket for %s: %s", text.constData(), std::strerror(errno));
    // A non-blocking attempt is still under way; a blocking one that failed shows at the peer.
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    return fd;
}

std::uint16_t LocalPortOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Returns 0 when the call fails, which is the same value an unbound socket reports.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // The family field decides which address layout the port is read from.
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

} // namespace testsupport
