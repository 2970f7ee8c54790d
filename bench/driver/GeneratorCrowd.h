#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace testkit {
class ChildProcess;
}

namespace bench {

// Several load generators side by side, each with its share of the clients and numbering them
// apart, so that together they send short lines faster than one reader takes them: one process
// making a send call per line is slower than the server it loads. They connect one after the
// other, since each paces itself to the listener's accept queue and two at once would overflow
// it; then every command goes to all of them at once.
class GeneratorCrowd {
public:
    struct Sent {
        bool complete = false;    // every generator handed over all it had to send
        std::int64_t startNs = 0; // the first one started sending
        QString answers;          // what they said, for a report
    };

    GeneratorCrowd(const QString& program, std::uint16_t port, int clients, int processes, int timeoutMs);
    ~GeneratorCrowd();
    GeneratorCrowd(const GeneratorCrowd&) = delete;
    GeneratorCrowd& operator=(const GeneratorCrowd&) = delete;

    // Starts the generators and waits until each has connected its clients; false if any failed.
    bool Connect(int boundMs);
    int Connected() const { return connected_; }
    QString ConnectAnswers() const { return readyAnswers_.join(QStringLiteral(" | ")); }

    void Send(const QString& command);
    // The answers to a sending command, once every generator has given one.
    Sent WaitSent(int boundMs);

private:
    QString program_;
    std::uint16_t port_;
    int clients_;
    int processes_;
    int timeoutMs_;
    std::vector<std::unique_ptr<testkit::ChildProcess>> generators_;
    QStringList readyAnswers_;
    int connected_ = 0;
};

} // namespace bench
