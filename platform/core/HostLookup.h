#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace platform {

// Resolves a host name or dotted address to its first IPv4 address on a worker thread, and
// delivers the result on the GUI thread. Starting a new lookup or destroying the object makes
// the result of an earlier one go nowhere.
class HostLookup : public QObject {
    Q_OBJECT
public:
    // address is in network byte order; error is a getaddrinfo code, 0 on success.
    using Completion = std::function<void(std::uint32_t address, int error)>;

    explicit HostLookup(QObject* parent = nullptr);

    void Start(const QString& host, Completion completion);
    void Cancel();

private:
    void Deliver(std::uint64_t ticket, std::uint32_t address, int error);

    std::uint64_t ticket_ = 0;
    Completion completion_;
};

} // namespace platform
