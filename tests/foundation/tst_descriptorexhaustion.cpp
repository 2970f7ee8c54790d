// A listener out of descriptors neither spins nor dies, and accepts again once descriptors free.
// The listener runs in a child process with a low descriptor limit (ExhaustedListener.cpp).

#include "PosixPeer.h"

#include <QProcess>
#include <QTest>
#include <vector>

using testsupport::PosixPeer;

namespace {

// How long the listener is left out of descriptors. A resting listener retries a few dozen times
// in that time; a spinning one makes thousands of passes and, on an idle machine, burns most of it.
constexpr int kExhaustedMs = 1500;
constexpr int kMaxProcessorMsWhileExhausted = 300;
constexpr int kMaxPassesWhileExhausted = 300;
// Connections left waiting in the listener's queue once it is out of descriptors. Its queue
// takes them all, so connecting does not block.
constexpr int kWaiting = 3;

} // namespace

class tst_DescriptorExhaustion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listenerOutOfDescriptorsRestsAndResumes();

private:
    QByteArray NextLine(int timeoutMs = 5000);
    int AcceptedWithin(int timeoutMs);
    struct Usage {
        qint64 processorMs = -1;
        qint64 passes = -1;
    };
    Usage ChildUsage();

    QProcess child_;
    int accepted_ = 0;
};

void tst_DescriptorExhaustion::init() {
    accepted_ = 0;
    child_.setProgram(QStringLiteral(EXHAUSTED_LISTENER_PATH));
    child_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child_.start();
    QVERIFY(child_.waitForStarted());
}

void tst_DescriptorExhaustion::cleanup() {
    if (child_.state() != QProcess::NotRunning) {
        child_.kill();
        child_.waitForFinished();
    }
}

QByteArray tst_DescriptorExhaustion::NextLine(int timeoutMs) {
    if (!child_.canReadLine() && !QTest::qWaitFor([&] { return child_.canReadLine(); }, timeoutMs))
        return {};
    return child_.readLine().trimmed();
}

// Follows the child's accept reports for the given time; returns its count of accepted connections.
int tst_DescriptorExhaustion::AcceptedWithin(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray line = NextLine(int(deadline.remainingTime()));
        if (line.startsWith("accepted "))
            accepted_ = line.mid(9).toInt();
    }
    return accepted_;
}

tst_DescriptorExhaustion::Usage tst_DescriptorExhaustion::ChildUsage() {
    child_.write("\n");
    QByteArray line = NextLine();
    while (line.startsWith("accepted ")) {
        accepted_ = line.mid(9).toInt();
        line = NextLine();
    }
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3 || fields[0] != "cpu")
        return {};
    return {fields[1].toLongLong(), fields[2].toLongLong()};
}

void tst_DescriptorExhaustion::listenerOutOfDescriptorsRestsAndResumes() {
    const QByteArray portLine = NextLine();
    QVERIFY2(portLine.startsWith("port "), portLine.constData());
    const auto port = std::uint16_t(portLine.mid(5).toUInt());

    // Connect until the listener stops accepting, then leave a few more waiting.
    std::vector<PosixPeer> peers;
    int waiting = 0;
    for (int i = 0; i < 32 && waiting < kWaiting; ++i) {
        const int before = accepted_;
        peers.push_back(PosixPeer::Connect(port));
        if (AcceptedWithin(200) == before)
            ++waiting;
    }
    QCOMPARE(waiting, kWaiting);
    const int acceptedWhenFull = accepted_;
    QVERIFY(acceptedWhenFull >= 1);

    const Usage before = ChildUsage();
    QVERIFY(before.passes >= 0);
    QCOMPARE(AcceptedWithin(kExhaustedMs), acceptedWhenFull);
    const Usage after = ChildUsage();
    const qint64 spentMs = after.processorMs - before.processorMs;
    const qint64 passes = after.passes - before.passes;
    qInfo("while out of descriptors: %lld ms of processor time, %lld passes", spentMs, passes);
    QVERIFY(passes < kMaxPassesWhileExhausted);
    QVERIFY(spentMs < kMaxProcessorMsWhileExhausted);
    QCOMPARE(child_.state(), QProcess::Running);

    // Each accepted connection that closes frees a descriptor for one that waits.
    peers[0].Close();
    QTRY_COMPARE(AcceptedWithin(50), acceptedWhenFull + 1);
    peers[1].Close();
    peers[2].Close();
    QTRY_COMPARE(AcceptedWithin(50), acceptedWhenFull + kWaiting);

    child_.closeWriteChannel();
    QVERIFY(child_.waitForFinished(5000));
    QCOMPARE(child_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child_.exitCode(), 0);
}

QTEST_MAIN(tst_DescriptorExhaustion)
#include "tst_descriptorexhaustion.moc"
