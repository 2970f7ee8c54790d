#pragma once

#include <QString>
#include <cstdint>
#include <sys/socket.h>

namespace platform {

// An IPv4 or IPv6 address with its port, as the socket calls take and give it.
class SocketAddress {
public:
    SocketAddress() = default;
    // Copies what a socket call or the resolver gave; an empty address when length is too short
    // or the family is neither IPv4 nor IPv6.
    static SocketAddress From(const sockaddr* address, socklen_t length);
    // The address that stands for every local address of the family.
    static SocketAddress Wildcard(int family, std::uint16_t port);
    // The address a socket is bound to, or its peer's; an empty address when the call fails.
    static SocketAddress LocalOf(int fd);
    static SocketAddress PeerOf(int fd);

    bool IsEmpty() const { return length_ == 0; }
    int Family() const { return storage_.ss_family; }
    const sockaddr* Data() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t Length() const { return length_; }

    std::uint16_t Port() const;
    SocketAddress WithPort(std::uint16_t port) const;
    // The numeric host: dotted IPv4, also for an IPv4 peer that an IPv6 socket sees as
    // ::ffff:a.b.c.d, or the IPv6 text; empty for an empty address.
    QString HostText() const;

private:
    sockaddr_storage storage_{};
    socklen_t length_ = 0;
};

} // namespace platform
