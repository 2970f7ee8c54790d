/*
 * Starts several load-generator child processes and splits the clients among them, giving each
 * process its own range of client numbers. Afterwards it sends each command to every process and
 * collects their answers into one report. Connect has to run before Send or WaitSent, because
 * those two only reach the generators that Connect started. A generator that fails is still kept
 * in the list, so its answer appears in the report.
 */
#include "GeneratorCrowd.h"

#include "ChildProcess.h"

#include <algorithm>
#include <limits>

namespace bench {

GeneratorCrowd::GeneratorCrowd(const QString& program, std::uint16_t port, int clients, int processes,
                               int timeoutMs)
    : program_(program)
    , port_(port)
    , clients_(clients)
    , processes_(std::clamp(processes, 1, clients))
    , timeoutMs_(timeoutMs) {}

GeneratorCrowd::~GeneratorCrowd() = default;

bool GeneratorCrowd::Connect(int boundMs) {
    int firstClient = 0;
    for (int index = 0; index < processes_; ++index) {
        // The clients shared out as evenly as they go.
        const int share = clients_ / processes_ + (index < clients_ % processes_ ? 1 : 0);
        auto generator = std::make_unique<testkit::ChildProcess>();
        const bool started = generator->Start(
            program_, {QStringLiteral("--port"), QString::number(port_), QStringLiteral("--clients"),
                       QString::number(share), QStringLiteral("--timeout-ms"), QString::number(timeoutMs_),
                       QStringLiteral("--first-client"), QString::number(firstClient)});
        // A generator that failed to start is not waited on. Its empty answer fails the check
        // below.
        const QStringList ready = started ? generator->NextAnswer(boundMs) : QStringList();
        readyAnswers_.append(started ? ready.join(u' ') : QStringLiteral("not started"));
        generators_.push_back(std::move(generator));
        // ready <connected> <failed> <start ns> <end ns> <first failure>
        if (ready.value(0) != QStringLiteral("ready") || ready.value(1).toInt() != share)
            return false;
        connected_ += share;
        firstClient += share;
    }
    return true;
}

void GeneratorCrowd::Send(const QString& command) {
    for (const auto& generator : generators_)
        generator->Send(command);
}

GeneratorCrowd::Sent GeneratorCrowd::WaitSent(int boundMs) {
    // startNs starts at the largest value so that std::min keeps the earliest start stamp among
    // the answers.
    Sent sent{true, std::numeric_limits<std::int64_t>::max(), QString()};
    QStringList answers;
    for (const auto& generator : generators_) {
        // sent <bytes> <start ns> <handed over ns> <drained ns>
        const QStringList answer = generator->NextAnswer(boundMs);
        answers.append(answer.join(u' '));
        sent.complete = sent.complete && answer.value(0) == QStringLiteral("sent");
        sent.startNs = std::min<std::int64_t>(sent.startNs, answer.value(2).toLongLong());
    }
    // With no generators the loop leaves complete true, so it is forced to false here. startNs
    // then stays at its largest value.
    sent.complete = sent.complete && !generators_.empty();
    sent.answers = answers.join(QStringLiteral(" | "));
    return sent;
}

} // namespace bench
