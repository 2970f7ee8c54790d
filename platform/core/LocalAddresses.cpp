#include "LocalAddresses.h"

#include <QList>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace platform {

namespace {

// Who can use an address: the better kinds hide the worse unless there are none of them.
enum class Reach { Remote, OwnLinkOnly, ThisMachineOnly };

struct Listed {
    QString text;
    bool ipv6 = false;
    Reach reach = Reach::Remote;
};

struct FreeAddresses {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// By the address alone: an address other than 127/8 or ::1 on the loopback interface may well be
// reachable from elsewhere (routed service addresses are put there).
Reach ReachOf(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        return (ntohl(v4.s_addr) >> 24) == IN_LOOPBACKNET ? Reach::ThisMachineOnly : Reach::Remote;
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return Reach::ThisMachineOnly;
    return IN6_IS_ADDR_LINKLOCAL(&v6) ? Reach::OwnLinkOnly : Reach::Remote;
}

// The numeric text of an IPv4 or IPv6 address (no scope); empty for other families.
QString NumericText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes =
        address->sa_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    if (inet_ntop(address->sa_family, bytes, text, sizeof text) == nullptr)
        return {};
    return QString::fromLatin1(text);
}

// The usable addresses of the interfaces that are up and running, in the system's order.
QList<Listed> Usable(const ifaddrs* list) {
    QList<Listed> usable;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const sockaddr* address = entry->ifa_addr;
        if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
            continue;
        const unsigned live = IFF_UP | IFF_RUNNING;
        if ((entry->ifa_flags & live) != live)
            continue;
        const QString text = NumericText(address);
        if (!text.isEmpty())
            usable.append({text, address->sa_family == AF_INET6, ReachOf(address)});
    }
    return usable;
}

// The addresses of the best reach there is, IPv4 before IPv6, each once.
QStringList BestOf(const QList<Listed>& usable) {
    Reach best = Reach::ThisMachineOnly;
    for (const Listed& listed : usable)
        best = std::min(best, listed.reach);
    QStringList chosen;
    for (const bool ipv6 : {false, true}) {
        for (const Listed& listed : usable) {
            if (listed.reach == best && listed.ipv6 == ipv6 && !chosen.contains(listed.text))
                chosen.append(listed.text);
        }
    }
    return chosen;
}

} // namespace

LocalAddresses LocalAddresses::Read() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {{}, errno};
    const std::unique_ptr<ifaddrs, FreeAddresses> owned(list);
    return {BestOf(Usable(list)), 0};
}

QString LocalAddresses::HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString LocalAddresses::WithPort(const QString& address, int port) {
    const QString host = address.contains(u':') ? u'[' + address + u']' : address;
    return host + u':' + QString::number(port);
}

} // namespace platform
