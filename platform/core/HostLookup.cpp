#include "HostLookup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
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

int Resolve(const QByteArray& host, std::vector<SocketAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const int error = getaddrinfo(WithoutBrackets(host).constData(), nullptr, &hints, &results);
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

// Lookups get threads of their own: a resolver that hangs must not hold up other work queued on
// the application's shared pool, nor a new attempt behind two stuck ones.
QThreadPool& LookupThreads() {
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(8);
        threads->setExpiryTimeout(30000);
        return threads;
    }();
    return *pool;
}

} // namespace

HostLookup::HostLookup(QObject* parent)
    : QObject(parent) {}

void HostLookup::Start(const QString& host, Completion completion) {
    completion_ = std::move(completion);
    const std::uint64_t ticket = ++ticket_;
    const QByteArray name = host.toLocal8Bit();
    QPointer<HostLookup> self(this);
    LookupThreads().start([self = std::move(self), name, ticket]() mutable {
        std::vector<SocketAddress> addresses;
        const int error = Resolve(name, addresses);
        // Queued to the GUI thread, where alone it is safe to ask whether this object still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), ticket, addresses = std::move(addresses), error]() mutable {
                if (self)
                    self->Deliver(ticket, std::move(addresses), error);
            },
            Qt::QueuedConnection);
    });
}

void HostLookup::Cancel() {
    ++ticket_;
    completion_ = nullptr;
}

void HostLookup::Deliver(std::uint64_t ticket, std::vector<SocketAddress> addresses, int error) {
    if (ticket != ticket_ || !completion_)
        return;
    const Completion completion = std::move(completion_);
    completion_ = nullptr;
    completion(std::move(addresses), error);
}

} // namespace platform
