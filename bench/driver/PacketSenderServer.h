#pragma once

#include "ChildProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace bench {

// Packet Sender's TCP server, the tool people reach for to watch what arrives on a port: a named
// baseline for the visits figure. It runs with a home of its own, whose settings file puts its
// TCP server on the port asked for; it needs an X display even when nobody looks at it.
class PacketSenderServer {
public:
    static constexpr int kStartBoundMs = 20000;

    // False when it does not listen on port within kStartBoundMs; Failure() then says why.
    bool Start(const QString& display, std::uint16_t port);
    qint64 Pid() const { return process_.Pid(); }
    const QString& Failure() const { return failure_; }

private:
    bool WriteSettings(std::uint16_t port);

    QTemporaryDir home_;
    testkit::ChildProcess process_;
    QString failure_;
};

} // namespace bench
