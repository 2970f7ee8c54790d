/*
 * Replaces getaddrinfo, socket, bind, connect, getsockopt and pthread_create for the whole test
 * process. Each call passes through, either to the next definition found with dlsym(RTLD_NEXT) or
 * to the kernel through syscall, unless a test has asked otherwise through the seams functions.
 * State is kept in three groups, each under its own mutex: names for lookups, held names for
 * blocked lookups, and socket and connect failures; the single flags are atomics. A Later connect
 * failure is stored per descriptor by connect and taken, once, by getsockopt(SO_ERROR). Reset
 * empties every group and wakes any blocked lookup.
 */
#include "SystemSeams.h"

#include <QHash>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace seams {

namespace {

// code is the errno value reported; when chooses whether connect itself reports it or SO_ERROR
// reports it afterwards.
struct ConnectFailure {
    int code;
    When when;
};

std::mutex names_mutex;
QHash<QByteArray, QList<QByteArray>> names;
QHash<QByteArray, int> lookup_failures;
QList<QByteArray> resolver_names;
// Stays -1 until a lookup of a name given to SetAddresses, which stores the caller's ai_family, or
// AF_UNSPEC without hints.
std::atomic<int> family_asked{-1};
std::atomic<IPv6> ipv6{IPv6::Present};
std::atomic<int> refusals{0};

std::mutex held_mutex;
std::condition_variable held_released;
QList<QByteArray> held_names;
int held_now = 0;
// Raised by each ReleaseHeld; a blocked lookup waits for it to differ from the value it saw, so
// spurious wakeups keep it waiting.
std::uint64_t release_round = 0;

std::mutex sockets_mutex;
QHash<int, int> socket_failures;                    // family -> code
QHash<QByteArray, ConnectFailure> connect_failures; // address -> failure
// An entry goes when getsockopt reports it or when connect is called again on the same descriptor.
QHash<int, int> failing_later;                      // descriptor -> code for SO_ERROR
std::atomic<bool> refuse_threads{false};

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
using GetSockOpt = int (*)(int, int, int, void*, socklen_t*);
using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

GetAddrInfo RealGetAddrInfo() {
    // Looked up once, on first use. RTLD_NEXT skips this program's own definition, so calling the
    // result never comes back here.
    static const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real;
}

GetSockOpt RealGetSockOpt() {
    static const auto real = reinterpret_cast<GetSockOpt>(dlsym(RTLD_NEXT, "getsockopt"));
    return real;
}

PthreadCreate RealPthreadCreate() {
    static const auto real = reinterpret_cast<PthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    return real;
}

// Zero, for a null node or a name without a configured failure, means the lookup goes on.
int LookupFailure(const char* node) {
    std::lock_guard lock(names_mutex);
    return node == nullptr ? 0 : lookup_failures.value(QByteArray(node));
}

// Copies the configured list; on false, addresses is left as it was.
bool Seamed(const char* node, QList<QByteArray>& addresses) {
    std::lock_guard lock(names_mutex);
    const auto found = names.constFind(QByteArray(node));
    if (found == names.constEnd())
        return false;
    addresses = *found;
    return true;
}

void NoteResolverName(const char* node) {
    if (node == nullptr)
        return;
    std::lock_guard lock(names_mutex);
    resolver_names.append(QByteArray(node));
}

// Blocks a lookup of a held name until the next release.
void WaitIfHeld(const char* node) {
    // The check and the capture of release_round happen under one lock, so a ReleaseHeld in
    // between cannot be missed.
    std::unique_lock lock(held_mutex);
    if (node == nullptr || !held_names.contains(QByteArray(node)))
        return;
    const std::uint64_t round = release_round;
    ++held_now;
    held_released.wait(lock, [round] { return release_round != round; });
    --held_now;
}

// The numeric addresses resolved one by one and chained in order. The C library frees a chain
// node by node, so the joined chain goes back through its freeaddrinfo as any other.
int ResolveInOrder(const QList<QByteArray>& addresses, const addrinfo* hints, addrinfo** results) {
    // AI_NUMERICHOST keeps each address away from the resolver. The caller's socket type is copied
    // so that entries match it, and the family stays 0 so each address keeps its own.
    addrinfo numeric{};
    numeric.ai_flags = AI_NUMERICHOST;
    numeric.ai_socktype = hints != nullptr ? hints->ai_socktype : 0;
    // tail is the ai_next slot to fill next, starting with the caller's result pointer.
    addrinfo** tail = results;
    *results = nullptr;
    for (const QByteArray& address : addresses) {
        // No service is given, so every entry's port is zero.
        const int error = RealGetAddrInfo()(address.constData(), nullptr, &numeric, tail);
        if (error != 0)
            return error;
        while (*tail != nullptr)
            tail = &(*tail)->ai_next;
    }
    return 0;
}

// The address without its port, so a FailConnect entry matches any port.
QByteArray AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return QByteArray(text);
}

bool FailingConnect(int fd, const sockaddr* address, ConnectFailure& failure) {
    std::lock_guard lock(sockets_mutex);
    failing_later.remove(fd); // a new socket that has the number of an old one
    if (address == nullptr)
        return false;
    const auto found = connect_failures.constFind(AddressText(address));
    if (found == connect_failures.constEnd())
        return false;
    failure = *found;
    // AtOnce needs no record: connect reports it right away.
    if (failure.when == When::Later)
        failing_later.insert(fd, failure.code);
    return true;
}

} // namespace

// A second call for the same name replaces its list.
void SetAddresses(const QByteArray& name, const QList<QByteArray>& addresses) {
    std::lock_guard lock(names_mutex);
    names.insert(name, addresses);
}

void FailLookup(const QByteArray& name, int code) {
    std::lock_guard lock(names_mutex);
    lookup_failures.insert(name, code);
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

QList<QByteArray> ResolverNames() {
    std::lock_guard lock(names_mutex);
    return resolver_names;
}

void HoldName(const QByteArray& name) {
    std::lock_guard lock(held_mutex);
    held_names.append(name);
}

// Clearing held_names means later lookups no longer block. The notify comes after the lock is
// released, once the round has changed.
void ReleaseHeld() {
    {
        std::lock_guard lock(held_mutex);
        held_names.clear();
        ++release_round;
    }
    held_released.notify_all();
}

int HeldNow() {
    std::lock_guard lock(held_mutex);
    return held_now;
}

void FailSockets(int family, int code) {
    std::lock_guard lock(sockets_mutex);
    socket_failures.insert(family, code);
}

void FailConnect(const QByteArray& address, int code, When when) {
    std::lock_guard lock(sockets_mutex);
    connect_failures.insert(address, {code, when});
}

void RefuseThreads(bool refuse) {
    refuse_threads = refuse;
}

// Woken lookups then find no configured name or failure, so they go to the real resolver.
void Reset() {
    {
        std::lock_guard lock(names_mutex);
        names.clear();
        lookup_failures.clear();
        resolver_names.clear();
    }
    {
        std::lock_guard lock(sockets_mutex);
        socket_failures.clear();
        connect_failures.clear();
        failing_later.clear();
    }
    ReleaseHeld();
    refuse_threads = false;
    family_asked = -1;
    SetIPv6(IPv6::Present);
}

} // namespace seams

// The order matters. Numeric lookups pass first and are not recorded; then the name is recorded,
// may block, and may fail. A FailLookup therefore wins over SetAddresses for the same name. Only
// after that are configured addresses used.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) {
    // An address written out is read without the resolver, so the stand-in has no say in it.
    if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST))
        return seams::RealGetAddrInfo()(node, service, hints, results);
    seams::NoteResolverName(node);
    seams::WaitIfHeld(node);
    if (const int failure = seams::LookupFailure(node); failure != 0)
        return failure;
    QList<QByteArray> addresses;
    // Service-only lookups, with a null node, always pass through.
    if (node == nullptr || !seams::Seamed(node, addresses))
        return seams::RealGetAddrInfo()(node, service, hints, results);
    seams::family_asked = hints != nullptr ? hints->ai_family : AF_UNSPEC;
    return seams::ResolveInOrder(addresses, hints, results);
}

// The IPv6 setting is checked before the per-family failures, and only its refusals are counted.
extern "C" int socket(int family, int type, int protocol) noexcept {
    if (family == AF_INET6 && seams::ipv6 == seams::IPv6::NoSockets) {
        ++seams::refusals;
        errno = EAFNOSUPPORT;
        return -1;
    }
    {
        std::lock_guard lock(seams::sockets_mutex);
        if (const int code = seams::socket_failures.value(family); code != 0) {
            errno = code;
            return -1;
        }
    }
    return int(syscall(SYS_socket, family, type, protocol));
}

// Only IPv6 addresses are refused, and only under NoAddress.
extern "C" int bind(int fd, const sockaddr* address, socklen_t length) noexcept {
    if (address != nullptr && address->sa_family == AF_INET6 && seams::ipv6 == seams::IPv6::NoAddress) {
        ++seams::refusals;
        errno = EADDRNOTAVAIL;
        return -1;
    }
    return int(syscall(SYS_bind, fd, address, length));
}

// For a failing address the kernel never sees the connect, so the socket stays unconnected.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    seams::ConnectFailure failure{};
    if (!seams::FailingConnect(fd, address, failure))
        return int(syscall(SYS_connect, fd, address, length));
    errno = failure.when == seams::When::AtOnce ? failure.code : EINPROGRESS;
    return -1;
}

// The value is taken only when the buffer holds an int. The entry is erased, so the failure shows
// once and later reads go to the real getsockopt.
extern "C" int getsockopt(int fd, int level, int name, void* value, socklen_t* length) noexcept {
    if (level == SOL_SOCKET && name == SO_ERROR && value != nullptr && length != nullptr &&
        *length >= socklen_t(sizeof(int))) {
        std::lock_guard lock(seams::sockets_mutex);
        if (const auto found = seams::failing_later.constFind(fd); found != seams::failing_later.constEnd()) {
            std::memcpy(value, &*found, sizeof(int));
            *length = sizeof(int);
            seams::failing_later.erase(found);
            return 0;
        }
    }
    return seams::RealGetSockOpt()(fd, level, name, value, length);
}

// pthread_create returns its error rather than setting errno.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    if (seams::refuse_threads)
        return EAGAIN;
    return seams::RealPthreadCreate()(thread, attributes, start, argument);
}
