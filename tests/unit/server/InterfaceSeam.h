#pragma once

#include <QByteArray>
#include <QList>

// A stand-in for the system's list of network interfaces, for the process of one test: the test
// program's own getifaddrs and freeifaddrs replace the C library's, and pass every call through
// unless a test has given a list or a failure.
namespace interfaceseam {

struct Entry {
    QByteArray interface; // "eth0"
    QByteArray address;   // numeric IPv4 or IPv6; empty for an entry without an address
    unsigned flags;       // IFF_UP, IFF_RUNNING, IFF_LOOPBACK
};

// getifaddrs lists these entries, in this order.
void SetEntries(const QList<Entry>& entries);
// getifaddrs fails with the error number.
void Fail(int code);
// How many lists handed out are not freed yet.
int Outstanding();
// Back to the system's list.
void Reset();

} // namespace interfaceseam
