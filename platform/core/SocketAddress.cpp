/*
 * Builds and reads IPv4 and IPv6 addresses kept in a sockaddr_storage together with the length in
 * use; a zero length marks the empty address. From checks the family and length before copying,
 * and LocalOf and PeerOf pass their results through it. Wildcard finishes through WithPort. Port,
 * WithPort and HostText switch on the stored family and give 0, an unchanged copy or an empty text
 * for any other family.
 */
#include "SocketAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace platform {

namespace {

// Zero for any other family, which From takes as a reason to return the empty address and which
// leaves a Wildcard of that family empty.
socklen_t LengthOf(int family) {
    switch (family) {
    case AF_INET:
        return sizeof(sockaddr_in);
    case AF_INET6:
        return sizeof(sockaddr_in6);
    default:
        return 0;
    }
}

QString NumericText(int family, const void* address) {
    // INET6_ADDRSTRLEN also fits the longest dotted IPv4 text, so one buffer serves both families.
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(family, address, text, sizeof text) == nullptr)
        return QString();
    return QString::fromLatin1(text);
}

} // namespace

SocketAddress SocketAddress::From(const sockaddr* address, socklen_t length) {
    SocketAddress result;
    // The family field must be readable before the family's own length can be looked up and
    // checked.
    if (address == nullptr || length < socklen_t(sizeof(sa_family_t)))
        return result;
    const socklen_t wanted = LengthOf(address->sa_family);
    if (wanted == 0 || length < wanted)
        return result;
    // Only the family's own structure is copied, so a caller may pass a larger length than the
    // family needs and the stored length is still the family's.
    std::memcpy(&result.storage_, address, wanted);
    result.length_ = wanted;
    return result;
}

SocketAddress SocketAddress::Wildcard(int family, std::uint16_t port) {
    SocketAddress result;
    result.storage_.ss_family = sa_family_t(family);
    result.length_ = LengthOf(family);
    if (family == AF_INET)
        reinterpret_cast<sockaddr_in&>(result.storage_).sin_addr.s_addr = htonl(INADDR_ANY);
    else if (family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(result.storage_).sin6_addr = in6addr_any;
    // WithPort stores the port in network byte order; for a family other than IPv4 or IPv6 it
    // returns the address unchanged, so the result stays empty.
    return result.WithPort(port);
}

SocketAddress SocketAddress::LocalOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return SocketAddress();
    return From(reinterpret_cast<const sockaddr*>(&address), length);
}

SocketAddress SocketAddress::PeerOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return SocketAddress();
    return From(reinterpret_cast<const sockaddr*>(&address), length);
}

std::uint16_t SocketAddress::Port() const {
    if (Family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(storage_).sin_port);
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(storage_).sin6_port);
    return 0;
}

SocketAddress SocketAddress::WithPort(std::uint16_t port) const {
    SocketAddress result = *this;
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in&>(result.storage_).sin_port = htons(port);
    else if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(result.storage_).sin6_port = htons(port);
    return result;
}

QString SocketAddress::HostText() const {
    if (Family() == AF_INET)
        return NumericText(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage_).sin_addr);
    if (Family() != AF_INET6)
        return QString();
    const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(storage_).sin6_addr;
    // A listener on both families sees its IPv4 peers this way; users know them by the dotted form.
    if (IN6_IS_ADDR_V4MAPPED(&address))
        return NumericText(AF_INET, &address.s6_addr[12]);
    return NumericText(AF_INET6, &address);
}

} // namespace platform
