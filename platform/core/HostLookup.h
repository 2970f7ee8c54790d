#pragma once

#include "SocketAddress.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Resolves a host name, a dotted IPv4 address or an IPv6 address (bracketed or not) to all its
// IPv4 and IPv6 addresses, in the resolver's order, and delivers the result on the GUI thread,
// always through the event loop. An address written out is read at once; a name goes to the
// resolver on a lookup thread (LookupThreads), in the locale's code set. Starting a new lookup,
// cancelling, or destroying the object gives up the one under way: its result goes nowhere, and
// if the resolver has not been asked yet, it never is.
class HostLookup : public QObject {
    Q_OBJECT
public:
    // addresses have port 0 and are never empty on success; error is a getaddrinfo code, 0 on
    // success.
    using Completion = std::function<void(std::vector<SocketAddress> addresses, int error)>;

    explicit HostLookup(QObject* parent = nullptr);
    ~HostLookup() override;

    // 0 once started; the system's error number when no lookup thread can be started, and the
    // completion is then never called.
    int Start(const QString& host, Completion completion);
    void Cancel();

private:
    int StartResolver(const QByteArray& name, std::uint64_t ticket);
    void Deliver(std::uint64_t ticket, std::vector<SocketAddress> addresses, int error);

    std::uint64_t ticket_ = 0;
    Completion completion_;
    // Set when the lookup on a lookup thread is given up.
    std::shared_ptr<std::atomic<bool>> givenUp_;
};

} // namespace platform
