/*
 * Replaces getaddrinfo, socket and bind for the test process. Names registered with SetAddresses
 * resolve to their listed numeric addresses, chained in order; any other lookup goes to the next
 * getaddrinfo in the link order. socket and bind refuse IPv6 according to the ipv6 state and count
 * each refusal; otherwise they go straight to the system call. The name table is guarded by
 * names_mutex, the rest are atomics, and Reset returns everything to pass-through.
 */
#include "SystemSeams.h"

#include <QHash>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace seams {

namespace {

std::mutex names_mutex;
QHash<QByteArray, QList<QByteArray>> names;
std::atomic<int> family_asked{-1};
std::atomic<IPv6> ipv6{IPv6::Present};
std::atomic<int> refusals{0};

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo RealGetAddrInfo() {
    // The static makes dlsym run once. RTLD_NEXT skips this program's own getaddrinfo, so calling
    // the result does not recurse.
    static const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real;
}

bool Seamed(const char* node, QList<QByteArray>& addresses) {
    std::lock_guard lock(names_mutex);
    const auto found = names.constFind(QByteArray(node));
    if (found == names.constEnd())
        return false;
    // The list is copied while the lock is held, so a concurrent SetAddresses cannot change it
    // under the caller.
    addresses = *found;
    return true;
}

// The numeric addresses resolved one by one and chained in order. The C library frees a chain
// node by node, so the joined chain goes back through its freeaddrinfo as any other.
int ResolveInOrder(const QList<QByteArray>& addresses, const addrinfo* hints, addrinfo** results) {
    addrinfo numeric{};
    numeric.ai_flags = AI_NUMERICHOST;
    numeric.ai_socktype = hints != nullptr ? hints->ai_socktype : 0;
    addrinfo** tail = results;
    *results = nullptr;
    for (const QByteArray& address : addresses) {
        const int error = RealGetAddrInfo()(address.constData(), nullptr, &numeric, tail);
        if (error != 0)
            return error;
        while (*tail != nullptr)
            tail = &(*tail)->ai_next;
    }
    return 0;
}

} // namespace

void SetAddresses(const QByteArray& name, const QList<QByteArray>& addresses) {
    std::lock_guard lock(names_mutex);
    names.insert(name, addresses);
}

int FamilyAsked() {
    return family_asked;
}

void SetIPv6(IPv6 state) {
    ipv6 = state;
    refusals = 0;
}

int IPv6Refusals() {
    return refusals;
}

void Reset() {
    {
        std::lock_guard lock(names_mutex);
        names.clear();
    }
    family_asked = -1;
    SetIPv6(IPv6::Present);
}

} // namespace seams

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) {
    QList<QByteArray> addresses;
    if (node == nullptr || !seams::Seamed(node, addresses))
        return seams::RealGetAddrInfo()(node, service, hints, results);
    // Only lookups of registered names update this.
    seams::family_asked = hints != nullptr ? hints->ai_family : AF_UNSPEC;
    return seams::ResolveInOrder(addresses, hints, results);
}

extern "C" int socket(int family, int type, int protocol) noexcept {
    if (family == AF_INET6 && seams::ipv6 == seams::IPv6::NoSockets) {
        ++seams::refusals;
        errno = EAFNOSUPPORT;
        return -1;
    }
    // The system call is made directly, because calling the library's socket by name would land
    // back in this function.
    return int(syscall(SYS_socket, family, type, protocol));
}

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) noexcept {
    if (address != nullptr && address->sa_family == AF_INET6 && seams::ipv6 == seams::IPv6::NoAddress) {
        ++seams::refusals;
        errno = EADDRNOTAVAIL;
        return -1;
    }
    return int(syscall(SYS_bind, fd, address, length));
}
