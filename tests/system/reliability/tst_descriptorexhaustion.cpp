// A listener out of descriptors neither spins nor dies, and accepts again once descriptors free.
// The listener runs in a child process (ExhaustedListener.cpp) that lowers its own descriptor
// limit, so that the limit cannot disturb the test that drives it. The kernel's counters of the
// child (its open descriptors, its processor time) are the judge; its reports say what it accepted.

#include "ChildProcess.h"
#include "DescriptorLimit.h"
#include "LoadScale.h"
#include "Loopback.h"
#include "PosixPeer.h"
#include "ProcessFacts.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using testsupport::PosixPeer;

namespace {

// A listener with descriptors to spare takes a peer at once, and the child answers a command at
// once; these only bound a hang.
constexpr int kAcceptBoundMs = 10000;
constexpr int kAnswerBoundMs = 5000;
// The child has a few descriptors to spare; far more peers than that and it never ran out.
constexpr int kMostPeersBeforeFull = 32;
// The connection the test serves before the limit, so that the child's sanitizers have seen every
// type in play: the undefined-behaviour sanitizer needs descriptors of its own to check a new one.
constexpr int kWarmUps = 1;
// Accepted connections closed one by one at the end, each making room for one that waits.
constexpr int kFreed = 3;

// The child listener, followed through its reports (see ExhaustedListener.cpp).
class ListenerChild {
public:
    bool Start();
    std::uint16_t Port() const { return port_; }
    // Sends a command and returns the words of its answer, following the reports before it.
    QStringList Ask(const QString& command);
    // Follows the reports until done() holds or the time is up; returns whether it holds.
    bool FollowUntil(const std::function<bool()>& done, int timeoutMs);
    // Follows the reports for the time; returns the count of accepted connections.
    int AcceptedWithin(int timeoutMs);
    testkit::ChildProcess& Process() { return process_; }

    int accepted = 0;
    int closed = 0;
    bool full = false; // its last accept took its last descriptor
    QSet<int> acceptedPorts;

private:
    // True when the words were a report, now followed.
    bool Follow(const QStringList& words);

    testkit::ChildProcess process_;
    std::uint16_t port_ = 0;
};

bool ListenerChild::Start() {
    if (!process_.Start(QStringLiteral(EXHAUSTED_LISTENER_PATH), {}))
        return false;
    const QStringList words = process_.NextAnswer(kAnswerBoundMs);
    port_ = words.value(0) == u"port" ? std::uint16_t(words.value(1).toUInt()) : 0;
    return port_ != 0;
}

QStringList ListenerChild::Ask(const QString& command) {
    process_.Send(command);
    for (;;) {
        const QStringList words = process_.NextAnswer(kAnswerBoundMs);
        if (!Follow(words))
            return words;
    }
}

bool ListenerChild::FollowUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired() || !process_.Running())
            return false;
        Follow(process_.NextAnswer(int(deadline.remainingTime())));
    }
    return true;
}

int ListenerChild::AcceptedWithin(int timeoutMs) {
    FollowUntil([] { return false; }, timeoutMs);
    return accepted;
}

bool ListenerChild::Follow(const QStringList& words) {
    if (words.value(0) == u"closed") {
        closed = words.value(1).toInt();
        return true;
    }
    if (words.value(0) != u"accepted")
        return false;
    accepted = words.value(1).toInt();
    acceptedPorts.insert(words.value(2).toInt());
    full = words.value(3) == u"full";
    return true;
}

int LocalPort(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 ? ntohs(local.sin_port) : -1;
}

} // namespace

class tst_DescriptorExhaustion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listenerOutOfDescriptorsRestsAndResumes_data();
    void listenerOutOfDescriptorsRestsAndResumes();

private:
    struct Usage {
        qint64 processorMs = -1;
        qint64 passes = -1;
    };
    static Usage ChildUsage(ListenerChild& child);
};

void tst_DescriptorExhaustion::initTestCase() {
    // A thousand attempts need as many descriptors in this process.
    platform::RaiseDescriptorLimit();
}

tst_DescriptorExhaustion::Usage tst_DescriptorExhaustion::ChildUsage(ListenerChild& child) {
    const QStringList words = child.Ask(QStringLiteral("cpu"));
    if (words.size() != 3 || words[0] != u"cpu")
        return {};
    return {testkit::ProcessorMs(child.Process().Pid()), words[2].toLongLong()};
}

void tst_DescriptorExhaustion::listenerOutOfDescriptorsRestsAndResumes_data() {
    QTest::addColumn<int>("spare");     // descriptors the child may still open
    QTest::addColumn<bool>("stepwise"); // peers connect one at a time until the child is full
    QTest::addColumn<int>("waiting");   // attempts started once it is full, or at once
    // How long the child is watched while out of descriptors, and what it may spend meanwhile. A
    // resting listener retries a few dozen times in that time; a spinning one makes thousands of
    // passes and, on an idle machine, burns most of it.
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<qint64>("maxProcessorMs");
    QTest::addColumn<qint64>("maxPasses");

    // The listener's queue takes the three, so connecting does not block.
    QTest::newRow("one at a time, then three waiting")
        << 4 << true << 3 << 1500 << qint64(300) << qint64(300);
    // Far more attempts than the queue holds, arriving while the listener still accepts.
    QTest::newRow("a burst of attempts")
        << 8 << false << std::max(kFreed + 1, int(1000 * reliability::Scale())) << 2000 << qint64(400)
        << qint64(300);
}

void tst_DescriptorExhaustion::listenerOutOfDescriptorsRestsAndResumes() {
    QFETCH(int, spare);
    QFETCH(bool, stepwise);
    QFETCH(int, waiting);
    QFETCH(int, quietMs);
    QFETCH(qint64, maxProcessorMs);
    QFETCH(qint64, maxPasses);
    ListenerChild child;
    QVERIFY2(child.Start(), qPrintable(child.Process().EndText() + u' ' + child.Process().ErrorText()));
    const std::uint16_t port = child.Port();
    {
        PosixPeer warmUp = PosixPeer::Connect(port);
        warmUp.Send("x");
        QVERIFY(child.FollowUntil([&] { return child.accepted == kWarmUps; }, kAcceptBoundMs));
    }
    QVERIFY(child.FollowUntil([&] { return child.closed == kWarmUps; }, kAcceptBoundMs));
    const QStringList limitAnswer = child.Ask(QStringLiteral("limit %1").arg(spare));
    QVERIFY2(limitAnswer.size() == 2 && limitAnswer[1].toInt() > 0, qPrintable(limitAnswer.join(u' ')));
    const int limit = limitAnswer[1].toInt();

    // Every connection the test makes, in order; a stepwise row's first ones are all accepted.
    std::vector<int> peers;
    auto closePeers = qScopeGuard([&] {
        for (const int fd : peers)
            ::close(fd);
    });
    while (stepwise && !child.full && peers.size() < std::size_t(kMostPeersBeforeFull)) {
        peers.push_back(testkit::ConnectToLoopback(port));
        QVERIFY2(
            child.FollowUntil([&] { return child.accepted == kWarmUps + int(peers.size()); }, kAcceptBoundMs),
            "a listener with descriptors to spare did not accept");
    }
    for (int i = 0; i < waiting; ++i)
        peers.push_back(testkit::StartLoopbackConnect(port));
    QVERIFY2(child.FollowUntil([&] { return child.full; }, kAcceptBoundMs),
             "the child never ran out of descriptors");
    const int acceptedWhenFull = child.accepted;

    const Usage before = ChildUsage(child);
    QVERIFY(before.processorMs >= 0 && before.passes >= 0);
    // Proves that no waiting connection is taken while the descriptors are all open.
    QCOMPARE(child.AcceptedWithin(quietMs), acceptedWhenFull);
    const Usage after = ChildUsage(child);
    QVERIFY(after.processorMs >= before.processorMs && after.passes >= before.passes);
    const qint64 spentMs = after.processorMs - before.processorMs;
    const qint64 passes = after.passes - before.passes;
    qInfo("%zu connections, %d accepted before the descriptors ran out; in %d ms out of them: %lld ms of "
          "processor time, %lld passes",
          peers.size(), acceptedWhenFull - kWarmUps, quietMs, spentMs, passes);
    // Otherwise the limit never bit, and the quiet above proves nothing: some attempts are left
    // waiting, and every descriptor number below the limit is taken.
    QVERIFY2(acceptedWhenFull - kWarmUps < int(peers.size()), "every attempt was accepted");
    const int openWhenFull = testkit::OpenDescriptors(child.Process().Pid());
    QVERIFY2(openWhenFull >= limit,
             qPrintable(QStringLiteral("%1 descriptors open, limit %2").arg(openWhenFull).arg(limit)));
    QVERIFY2(passes < maxPasses, qPrintable(QString::number(passes)));
    QVERIFY2(spentMs < maxProcessorMs, qPrintable(QStringLiteral("%1 ms").arg(spentMs)));
    QVERIFY(child.Process().Running());

    // Each accepted connection that closes frees a descriptor for one that waits.
    std::vector<int> accepted;
    for (const int fd : peers)
        if (child.acceptedPorts.contains(LocalPort(fd)))
            accepted.push_back(fd);
    QVERIFY(int(accepted.size()) >= kFreed);
    ::shutdown(accepted[0], SHUT_RDWR);
    QTRY_COMPARE(child.AcceptedWithin(50), acceptedWhenFull + 1);
    for (int i = 1; i < kFreed; ++i)
        ::shutdown(accepted[std::size_t(i)], SHUT_RDWR);
    QTRY_COMPARE(child.AcceptedWithin(50), acceptedWhenFull + kFreed);

    // The attempts give up; the child's descriptors free as their connections close, and a new
    // peer is accepted.
    for (const int fd : peers)
        ::close(fd);
    peers.clear();
    PosixPeer fresh = PosixPeer::Connect(port);
    QVERIFY(child.FollowUntil([&] { return child.acceptedPorts.contains(LocalPort(fresh.Handle())); },
                              kAcceptBoundMs));
    qInfo("accepting resumed: %d accepted in all", child.accepted);
    QVERIFY(child.Process().Running());
    QVERIFY2(child.Process().Finish(kAnswerBoundMs), qPrintable(child.Process().EndText()));
    QCOMPARE(child.Process().ExitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_DescriptorExhaustion)
#include "tst_descriptorexhaustion.moc"
