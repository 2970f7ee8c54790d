#pragma once

#include <QByteArray>
#include <QList>

// Stand-ins for a resolver and for a system without IPv6, for the process of one test. They
// replace the C library's getaddrinfo, socket and bind by the test program's own, which pass
// every call through unless a test has asked otherwise.
namespace seams {

// The resolver gives name as the numeric addresses, in this order.
void SetAddresses(const QByteArray& name, const QList<QByteArray>& addresses);
// The resolver answers a lookup of name with the getaddrinfo code (EAI_NONAME, EAI_AGAIN, ...).
void FailLookup(const QByteArray& name, int code);
// The family that the last lookup of such a name asked for; -1 before any.
int FamilyAsked();

enum class IPv6 { Present, NoSockets, NoAddress };
// NoSockets: socket(AF_INET6) fails with EAFNOSUPPORT. NoAddress: binding an IPv6 socket fails
// with EADDRNOTAVAIL.
void SetIPv6(IPv6 state);
// How many IPv6 sockets or bindings were refused since the last SetIPv6.
int IPv6Refusals();

// Every name the resolver was asked for, as the bytes it was given, in order; addresses read
// as written out (AI_NUMERICHOST) are not asked of the resolver and are left out.
QList<QByteArray> ResolverNames();

// A lookup of name by the resolver blocks until ReleaseHeld, then goes on as it would have.
void HoldName(const QByteArray& name);
void ReleaseHeld();
// How many lookups are blocked now.
int HeldNow();

// socket(family) fails with code.
void FailSockets(int family, int code);

enum class When { AtOnce, Later };
// connect() to address (written out, any port) fails with code: AtOnce from the call itself;
// Later as the outcome of an attempt that seemed to begin, read from SO_ERROR once the socket
// shows ready (it is left unconnected, which the system shows as ready at once).
void FailConnect(const QByteArray& address, int code, When when);

// pthread_create refuses with EAGAIN, as when the system is out of threads.
void RefuseThreads(bool refuse);

// Back to passing everything through.
void Reset();

} // namespace seams
