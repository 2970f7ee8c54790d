/*
 * Replaces getifaddrs and freeifaddrs with C-linkage definitions. Until SetEntries or Fail is
 * called, both pass through to the C library's versions. After that, getifaddrs either sets errno
 * to the failure code and returns -1, or builds a new heap list from the entries in their order.
 * freeifaddrs frees only list heads recorded here and passes any other pointer to the C library's
 * version. One mutex guards all state, and Reset leaves the record of unfreed lists intact so that
 * Outstanding still counts them.
 */
#include "InterfaceSeam.h"

#include <QSet>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <mutex>
#include <netinet/in.h>

namespace interfaceseam {

namespace {

std::mutex mutex;
bool seamed = false;
int failure = 0;
QList<Entry> entries;
// Heads of lists built here and not yet freed; an empty entry list gives a null head, which is
// never recorded.
QSet<ifaddrs*> handedOut;

using GetIfAddrs = int (*)(ifaddrs**);
using FreeIfAddrs = void (*)(ifaddrs*);

GetIfAddrs RealGet() {
    // Looked up once, on first use; RTLD_NEXT skips this definition and finds the next one, the C
    // library's.
    static const auto real = reinterpret_cast<GetIfAddrs>(dlsym(RTLD_NEXT, "getifaddrs"));
    return real;
}

FreeIfAddrs RealFree() {
    static const auto real = reinterpret_cast<FreeIfAddrs>(dlsym(RTLD_NEXT, "freeifaddrs"));
    return real;
}

// One entry with its own copies of the name and the address, freed by FreeList.
ifaddrs* NewNode(const Entry& entry) {
    auto* node = static_cast<ifaddrs*>(std::calloc(1, sizeof(ifaddrs)));
    node->ifa_name = strdup(entry.interface.constData());
    node->ifa_flags = entry.flags;
    if (entry.address.isEmpty())
        return node;
    // Big enough for either family, and calloc leaves the port, flow and scope fields zero.
    auto* storage = static_cast<sockaddr_storage*>(std::calloc(1, sizeof(sockaddr_storage)));
    auto* v4 = reinterpret_cast<sockaddr_in*>(storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(storage);
    if (inet_pton(AF_INET, entry.address.constData(), &v4->sin_addr) == 1)
        v4->sin_family = AF_INET;
    else if (inet_pton(AF_INET6, entry.address.constData(), &v6->sin6_addr) == 1)
        v6->sin6_family = AF_INET6;
    else
        std::abort(); // a mistyped row
    node->ifa_addr = reinterpret_cast<sockaddr*>(storage);
    return node;
}

void FreeList(ifaddrs* list) {
    while (list != nullptr) {
        ifaddrs* next = list->ifa_next;
        std::free(list->ifa_name);
        std::free(list->ifa_addr);
        std::free(list);
        list = next;
    }
}

} // namespace

void SetEntries(const QList<Entry>& given) {
    std::lock_guard lock(mutex);
    seamed = true;
    failure = 0;
    entries = given;
}

void Fail(int code) {
    std::lock_guard lock(mutex);
    seamed = true;
    failure = code;
}

int Outstanding() {
    std::lock_guard lock(mutex);
    return int(handedOut.size());
}

void Reset() {
    std::lock_guard lock(mutex);
    seamed = false;
    failure = 0;
    entries.clear();
}

} // namespace interfaceseam

using namespace interfaceseam;

extern "C" int getifaddrs(ifaddrs** list) {
    std::lock_guard lock(mutex);
    if (!seamed)
        return RealGet()(list);
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    ifaddrs* head = nullptr;
    // Points at the link to fill next, so nodes are appended in order without walking the list.
    ifaddrs** tail = &head;
    for (const Entry& entry : std::as_const(entries)) {
        *tail = NewNode(entry);
        tail = &(*tail)->ifa_next;
    }
    *list = head;
    if (head != nullptr)
        handedOut.insert(head);
    return 0;
}

extern "C" void freeifaddrs(ifaddrs* list) {
    std::lock_guard lock(mutex);
    if (handedOut.remove(list))
        FreeList(list);
    else
        RealFree()(list);
}
