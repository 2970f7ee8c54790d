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
// Connections left waiting in the listener's queue once it is out of descriptors. Its queue takes
// them all, so connecting does not block.
constexpr int kWaiting = 3;
// The child has a few descriptors to spare; far more peers than that and it never ran out.
constexpr int kMostPeersBeforeFull = 32;
// A listener with descriptors to spare takes a peer at once; this only bounds a hang.
constexpr int kAcceptBoundMs = 10000;

} // namespace

class tst_DescriptorExhaustion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listenerOutOfDescriptorsRestsAndResumes();

private:
    QByteArray NextLine(int timeoutMs = 5000);
    void FollowAccept(const QByteArray& line);
    bool NextAccept();
    int AcceptedWithin(int timeoutMs);
    struct Usage {
        qint64 processorMs = -1;
        qint64 passes = -1;
        bool Valid() const { return processorMs >= 0 && passes >= 0; }
    };
    Usage ChildUsage();

    QProcess child_;
    int accepted_ = 0;
    bool full_ = false; // the child said its last accept took its last descriptor
};

void tst_DescriptorExhaustion::init() {
    accepted_ = 0;
    full_ = false;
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

// "accepted <count> free|full"
void tst_DescriptorExhaustion::FollowAccept(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    accepted_ = fields.value(1).toInt();
    full_ = fields.value(2) == "full";
}

// Waits for the child's report of one more accepted connection.
bool tst_DescriptorExhaustion::NextAccept() {
    const QByteArray line = NextLine(kAcceptBoundMs);
    if (!line.startsWith("accepted "))
        return false;
    FollowAccept(line);
    return true;
}

// Follows the child's accept reports for the given time; returns its count of accepted connections.
int tst_DescriptorExhaustion::AcceptedWithin(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray line = NextLine(int(deadline.remainingTime()));
        if (line.startsWith("accepted "))
            FollowAccept(line);
    }
    return accepted_;
}

tst_DescriptorExhaustion::Usage tst_DescriptorExhaustion::ChildUsage() {
    child_.write("\n");
    QByteArray line = NextLine();
    while (line.startsWith("accepted ")) {
        FollowAccept(line);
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

    // Connect one peer at a time until the child says its descriptors are all open, then leave a
    // few more waiting.
    std::vector<PosixPeer> peers;
    while (!full_ && peers.size() < std::size_t(kMostPeersBeforeFull)) {
        peers.push_back(PosixPeer::Connect(port));
        QVERIFY2(NextAccept(), "a listener with descriptors to spare did not accept");
        QCOMPARE(accepted_, int(peers.size()));
    }
    QVERIFY2(full_, "the child never ran out of descriptors");
    const int acceptedWhenFull = accepted_;
    for (int i = 0; i < kWaiting; ++i)
        peers.push_back(PosixPeer::Connect(port));

    const Usage before = ChildUsage();
    QVERIFY(before.Valid());
    // Proves that no waiting connection is taken while the descriptors are all open.
    QCOMPARE(AcceptedWithin(kExhaustedMs), acceptedWhenFull);
    const Usage after = ChildUsage();
    QVERIFY(after.Valid());
    QVERIFY(after.passes >= before.passes && after.processorMs >= before.processorMs);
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
