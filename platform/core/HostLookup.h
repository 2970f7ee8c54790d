#pragma once

#include "SocketAddress.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Resolves a host name, a dotted IPv4 address or an IPv6 address (bracketed or not) to all its
// IPv4 and IPv6 addresses, in the resolver's order, on a worker thread, and delivers the result on
// the GUI thread. Starting a new lookup or destroying the object makes
// the result of an earlier one go nowhere.
class HostLookup : public QObject {
    Q_OBJECT
public:
    // addresses have port 0 and are never empty on success; error is a getaddrinfo code, 0 on
    // success.
    using Completion = std::function<void(std::vector<SocketAddress> addresses, int error)>;

    explicit HostLookup(QObject* parent = nullptr);

    void Start(const QString& host, Completion completion);
    void Cancel();

private:
    void Deliver(std::uint64_t ticket, std::vector<SocketAddress> addresses, int error);

    std::uint64_t ticket_ = 0;
    Completion completion_;
};

} // namespace platform
