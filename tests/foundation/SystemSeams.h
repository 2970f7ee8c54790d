#pragma once

#include <QByteArray>
#include <QList>

// Stand-ins for a resolver and for a system without IPv6, for the process of one test. They
// replace the C library's getaddrinfo, socket and bind by the test program's own, which pass
// every call through unless a test has asked otherwise.
namespace seams {

// The resolver gives name as the numeric addresses, in this order.
void SetAddresses(const QByteArray& name, const QList<QByteArray>& addresses);
// The family that the last lookup of such a name asked for; -1 before any.
int FamilyAsked();

enum class IPv6 { Present, NoSockets, NoAddress };
// NoSockets: socket(AF_INET6) fails with EAFNOSUPPORT. NoAddress: binding an IPv6 socket fails
// with EADDRNOTAVAIL.
void SetIPv6(IPv6 state);
// How many IPv6 sockets or bindings were refused since the last SetIPv6.
int IPv6Refusals();

// Back to passing everything through.
void Reset();

} // namespace seams
