#include "HostLookup.h"

#include "LookupThreads.h"
#include "SystemLocale.h"

#include <QCoreApplication>
#include <QPointer>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {

// An IPv6 address is often written in brackets, as in a URL; the resolver takes it without.
QByteArray WithoutBrackets(const QByteArray& host) {
    if (host.size() > 2 && host.startsWith('[') && host.endsWith(']'))
        return host.mid(1, host.size() - 2);
    return host;
}

// flags: AI_NUMERICHOST reads an address written out and never asks the resolver.
int Resolve(const QByteArray& host, int flags, std::vector<SocketAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* results = nullptr;
    const int error = getaddrinfo(host.constData(), nullptr, &hints, &results);
    if (error != 0)
        return error;
    for (const addrinfo* result = results; result != nullptr; result = result->ai_next) {
        const SocketAddress address = SocketAddress::From(result->ai_addr, result->ai_addrlen);
        if (!address.IsEmpty())
            addresses.push_back(address);
    }
    freeaddrinfo(results);
    return addresses.empty() ? EAI_NONAME : 0;
}

} // namespace

HostLookup::HostLookup(QObject* parent)
    : QObject(parent) {}

HostLookup::~HostLookup() {
    Cancel();
}

int HostLookup::Start(const QString& host, Completion completion) {
    Cancel();
    completion_ = std::move(completion);
    const std::uint64_t ticket = ++ticket_;
    // The resolver compares bytes, and the names in the system's files are in the locale's code set.
    const QByteArray name = WithoutBrackets(SystemLocale::Encode(host));
    std::vector<SocketAddress> addresses;
    if (Resolve(name, AI_NUMERICHOST, addresses) != 0)
        return StartResolver(name, ticket);
    QMetaObject::invokeMethod(
        this,
        [this, ticket, addresses = std::move(addresses)]() mutable {
            Deliver(ticket, std::move(addresses), 0);
        },
        Qt::QueuedConnection);
    return 0;
}

int HostLookup::StartResolver(const QByteArray& name, std::uint64_t ticket) {
    givenUp_ = std::make_shared<std::atomic<bool>>(false);
    const int error = LookupThreads::Instance().Start(
        [self = QPointer<HostLookup>(this), name, ticket, givenUp = givenUp_] {
            if (*givenUp)
                return;
            std::vector<SocketAddress> addresses;
            const int error = Resolve(name, 0, addresses);
            if (*givenUp)
                return;
            // Queued to the GUI thread, where alone it is safe to ask whether this object still exists.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, ticket, addresses = std::move(addresses), error]() mutable {
                    if (self)
                        self->Deliver(ticket, std::move(addresses), error);
                },
                Qt::QueuedConnection);
        });
    if (error != 0)
        Cancel();
    return error;
}

void HostLookup::Cancel() {
    ++ticket_;
    completion_ = nullptr;
    if (givenUp_)
        *givenUp_ = true;
    givenUp_.reset();
}

void HostLookup::Deliver(std::uint64_t ticket, std::vector<SocketAddress> addresses, int error) {
    if (ticket != ticket_ || !completion_)
        return;
    const Completion completion = std::move(completion_);
    completion_ = nullptr;
    givenUp_.reset();
    completion(std::move(addresses), error);
}

} // namespace platform
