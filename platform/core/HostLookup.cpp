#include "HostLookup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {

int Resolve(const QByteArray& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const int error = getaddrinfo(host.constData(), nullptr, &hints, &results);
    if (error != 0)
        return error;
    address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(results);
    return 0;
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
        std::uint32_t address = 0;
        const int error = Resolve(name, address);
        // Queued to the GUI thread, where alone it is safe to ask whether this object still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), ticket, address, error] {
                if (self)
                    self->Deliver(ticket, address, error);
            },
            Qt::QueuedConnection);
    });
}

void HostLookup::Cancel() {
    ++ticket_;
    completion_ = nullptr;
}

void HostLookup::Deliver(std::uint64_t ticket, std::uint32_t address, int error) {
    if (ticket != ticket_ || !completion_)
        return;
    const Completion completion = std::move(completion_);
    completion_ = nullptr;
    completion(address, error);
}

} // namespace platform
