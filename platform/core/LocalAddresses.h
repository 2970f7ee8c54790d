#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The addresses by which a client on another machine can reach this one, read from the system's
// list of network interfaces (getifaddrs) each time they are asked for, so that a network that
// came or went since is seen.
class LocalAddresses {
public:
    // Numeric addresses without port, IPv4 first, then IPv6, each once, in the system's order.
    // Interfaces that are down or not running are left out. Loopback addresses (127/8, ::1) are left out
    // unless they are all there is; so are link-local IPv6 addresses (fe80::/10), which a client
    // cannot use without naming its own interface, unless nothing else is left but loopback.
    QStringList addresses;
    // The error number when the list could not be read (addresses is then empty), else 0.
    int error = 0;

    static LocalAddresses Read();
    // The host's name (gethostname); empty when it cannot be read.
    static QString HostName();
    // "192.168.1.20:5555", "[2001:db8::20]:5555".
    static QString WithPort(const QString& address, int port);
};

} // namespace platform
