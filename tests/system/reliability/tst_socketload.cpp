// Heavy faults at the socket components: connection churn, a peer
// that never reads, a storm of resets with no error handler, and a flood beside a chat. Sizes
// shrink with LINECHAT_RELIABILITY_SCALE; measured figures are printed with qInfo.

#include "BoxRecorder.h"
#include "FloodBesideChat.h"
#include "HandlerGuard.h"
#include "LatenessProbe.h"
#include "LineExchange.h"
#include "LoadScale.h"
#include "ModalBoxImitation.h"
#include "PosixPeer.h"
#include "SocketEvents.h"
#include "SocketPoller.h"
#include "StalledPeerRoom.h"
#include "TApplication.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using reliability::Scale;
using testkit::WaitUntil;
using testsupport::PosixPeer;
using testsupport::SocketEvents;

namespace {

constexpr int kLongWaitMs = 120000;

int Scaled(int count) {
    return std::max(1, int(count * Scale()));
}

// A listener on a port of the system's choice whose events are recorded.
struct ListeningServer {
    ListeningServer() {
        events.Attach(server);
        server.SetActive(true);
        port = std::uint16_t(server.LocalPort());
    }

    platform::TServerSocket server;
    SocketEvents events;
    std::uint16_t port = 0;
};

} // namespace

class tst_SocketLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void churnLeavesExactlyTheOpenConnections();
    void peerThatNeverReadsIsDroppedOthersGetEverything();
    void resetStormGathersReports();
    void floodBesideChat();
};

void tst_SocketLoad::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
}

void tst_SocketLoad::churnLeavesExactlyTheOpenConnections() {
    testsupport::BoxRecorder boxes;
    ListeningServer listening;
    auto& [server, events, port] = listening;

    constexpr int kPeers = 4;
    constexpr int kLeftOpen = 10;
    const int cycles = Scaled(5000) / kPeers;
    // Peers never have more than four connections waiting to be accepted: the churn is of
    // connections, not of a queue full to the brim.
    std::atomic<int> accepted = 0, connects = 0, resets = 0, failures = 0;
    const auto countedAccept = server.OnAccept;
    server.OnAccept = [&](platform::TCustomWinSocket* socket) {
        ++accepted;
        countedAccept(socket);
    };
    std::vector<std::vector<PosixPeer>> kept(kPeers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kPeers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < cycles; ++i) {
                for (int spins = 0; connects - accepted >= 4 && spins < 100000; ++spins)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                try {
                    PosixPeer peer = PosixPeer::Connect(port);
                    ++connects;
                    ::send(peer.Handle(), "x", 1, MSG_NOSIGNAL);
                    if (i >= cycles - kLeftOpen) {
                        kept[std::size_t(p)].push_back(std::move(peer));
                    } else if (i % 5 == 0) {
                        ++resets;
                        peer.Reset();
                    }
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY(WaitUntil(
        [&] { return events.opened == kPeers * cycles && server.ActiveConnections() == kPeers * kLeftOpen; },
        kLongWaitMs));
    for (auto& thread : threads)
        thread.join();
    qInfo("%d connections (%d reset by the peer) in %lld ms; %d reports", int(connects), int(resets),
          clock.elapsed(), int(boxes.boxes.size()));
    QCOMPARE(int(failures), 0);
    QCOMPARE(events.opened, int(connects));
    QCOMPARE(events.closed, events.opened - kPeers * kLeftOpen);

    kept.clear();
    QVERIFY(WaitUntil([&] { return server.ActiveConnections() == 0; }, 10000));
    QCOMPARE(events.closed, events.opened);
}

void tst_SocketLoad::peerThatNeverReadsIsDroppedOthersGetEverything() {
    testsupport::BoxRecorder boxes;
    ListeningServer listening;
    auto& [server, events, port] = listening;

    reliability::StalledPeerRoom room([&] { return PosixPeer::Connect(port); });
    QTRY_COMPARE(server.ActiveConnections(), 3);
    room.StartReading();

    // The operator sends 20 MiB to every client, 64 KiB at a time.
    constexpr int kChunk = 64 * 1024;
    const qint64 total = qint64(kChunk) * (20 * 16);
    for (qint64 offset = 0; offset < total; offset += kChunk) {
        const QByteArray chunk = reliability::StalledPeerRoom::Stream(offset, kChunk);
        // Each send on its own, as a failure on one connection must not cost the others a byte.
        for (const auto& connection : server.Connections())
            platform::HandlerGuard::Run([&] { connection->SendBuf(chunk.constData(), kChunk); });
        QCoreApplication::processEvents();
        room.NoteMemory();
    }
    for (const auto& connection : server.Connections())
        connection->Close();
    room.Join();
    qInfo("resident memory grew by at most %lld KiB while 20 MiB went out; %d reports: %s",
          room.MemoryGrowth() / 1024, int(boxes.boxes.size()), qPrintable(boxes.Texts().join(u'|')));

    QCOMPARE(events.closed, 3);
    QCOMPARE(boxes.boxes.size(), 1); // the stalled peer, dropped at the bound
    QVERIFY(boxes.Texts().front().contains(QStringLiteral("'send'")));
    for (const auto& count : room.Readers()) {
        QCOMPARE(qint64(count.received), total);
        QCOMPARE(int(count.mismatches), 0);
    }
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer keeps freed memory in quarantine: no measure there
    QVERIFY2(room.MemoryGrowth() < 40 * 1024 * 1024, "the queue of the stalled peer is bounded at 16 MiB");
#endif
}

void tst_SocketLoad::resetStormGathersReports() {
    ListeningServer listening;
    auto& [server, events, port] = listening;

    const int peersCount = Scaled(500);
    std::vector<PosixPeer> peers;
    while (int(peers.size()) < peersCount) {
        // A few at a time, so that each is accepted before the storm.
        for (int i = 0; i < 4 && int(peers.size()) < peersCount; ++i)
            peers.push_back(PosixPeer::Connect(port));
        QTRY_COMPARE(events.opened, int(peers.size()));
    }
    ModalBoxImitation boxes([&] { return events.closed == peersCount; });
    for (auto& peer : peers)
        peer.Reset();
    QVERIFY(WaitUntil([&] { return events.closed == peersCount; }, kLongWaitMs));

    qInfo("%d resets: %d boxes, nested at most %d deep", peersCount, int(boxes.texts.size()), boxes.deepest);
    QCOMPARE(server.ActiveConnections(), 0);
    QCOMPARE(boxes.deepest, 1);
    QVERIFY2(boxes.texts.size() <= 3, qPrintable(QString::number(boxes.texts.size())));
    QCOMPARE(boxes.Failures(), peersCount);
}

// More flooders than a pass has reads for (4 MiB a pass, 256 KiB a read), so that passes end with
// sockets left over: the chat must still be read within kChatPasses passes of its arrival, and no
// socket is served twice in a pass.
void tst_SocketLoad::floodBesideChat() {
    testsupport::BoxRecorder boxes;
    platform::TServerSocket server;
    constexpr int kFlooders = 20;
    // Seen in one pass, the chat's bytes are reported last in the next, which may fill before it
    // gets to them, and are read first in the one after.
    constexpr std::uint64_t kChatPasses = 2;
    constexpr qint64 kBlockBytes = 1024 * 1024;
    const qint64 floodBytesEach = std::max(1, Scaled(256) / kFlooders) * kBlockBytes;
    const qint64 floodBytes = floodBytesEach * kFlooders;
    constexpr int kChatLines = 200;
    // How long a chat line may wait to be read before the next is sent anyway.
    constexpr int kChatReadBoundMs = 2000;
    platform::TCustomWinSocket* chatConnection = nullptr;
    QString chat;
    std::atomic<qint64> flooded = 0;
    std::atomic<std::uint64_t> chatReadBytes = 0;
    std::unique_ptr<reliability::FloodBesideChat> peers;
    int closed = 0;
    server.OnAccept = [&](platform::TCustomWinSocket* socket) {
        if (chatConnection == nullptr)
            chatConnection = socket;
    };
    server.OnClientRead = [&](platform::TCustomWinSocket* socket) {
        const QString text = common::ReadPendingText(socket);
        if (socket == chatConnection) {
            chat += text;
            chatReadBytes = socket->BytesReceived();
        } else {
            flooded += text.size();
        }
        peers->NoteRead(socket);
    };
    server.OnClientDisconnect = [&](platform::TCustomWinSocket*) { ++closed; };
    server.SetActive(true);
    const auto port = std::uint16_t(server.LocalPort());

    // Each peer is accepted before the next connects: the chat's connection comes first.
    int connected = 0;
    peers = std::make_unique<reliability::FloodBesideChat>(
        [&] {
            PosixPeer peer = PosixPeer::Connect(port);
            ++connected;
            WaitUntil([&] { return server.ActiveConnections() == connected; }, kLongWaitMs);
            return peer;
        },
        kFlooders);
    QTRY_VERIFY(chatConnection != nullptr);
    peers->WatchFairness(*chatConnection);
    QTRY_COMPARE(server.ActiveConnections(), kFlooders + 1);

    // How late a timer in the event loop fires tells how responsive the loop stays.
    QElapsedTimer clock;
    testkit::LatenessProbe lateness;
    clock.start();
    lateness.Start();

    QString expected;
    for (int i = 0; i < kChatLines; ++i)
        expected += QStringLiteral("chat line %1\n").arg(i, 4, 10, QLatin1Char('0'));
    peers->StartFlood(QByteArray(kBlockBytes, 'f'), floodBytesEach / kBlockBytes);
    // The chat begins once the flood is arriving; the bytes it sends while flooders are read are
    // held to the rule. Each line waits until the one before was read and the pass after that
    // read has begun, whose look at the ready sockets found the chat drained: so every line makes
    // the chat ready anew, and it comes last after flooders that never stopped being ready. A
    // chat that stayed ready would keep its early place in that order and could not show a
    // poller that leaves the sockets a full pass left out behind the others again.
    std::atomic<int> chatBeforeFloodEnded = 0;
    const auto await = [&](const auto& done, int boundMs) {
        for (int wait = 0; !done() && !peers->Stopping() && flooded < floodBytes && wait < boundMs * 10;
             ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    peers->StartTalking([&](int chatter) {
        await([&] { return flooded > 0; }, 10000);
        const QByteArray lines = expected.toUtf8();
        std::uint64_t sent = 0;
        for (const QByteArray& line : lines.split('\n')) {
            if (line.isEmpty())
                continue;
            ::send(chatter, (line + '\n').constData(), std::size_t(line.size() + 1), MSG_NOSIGNAL);
            sent += std::uint64_t(line.size() + 1);
            chatBeforeFloodEnded += peers->Flooding() == kFlooders ? 1 : 0;
            await([&] { return chatReadBytes >= sent; }, kChatReadBoundMs);
            const std::uint64_t readIn = platform::SocketPoller::Instance().Passes();
            await([&] { return platform::SocketPoller::Instance().Passes() >= readIn + 2; },
                  kChatReadBoundMs);
        }
    });
    // Should a check fail, the peers' sockets close under the threads so that they end.
    auto stopPeers = qScopeGuard([&] { peers->Stop(); });
    QVERIFY(WaitUntil([&] { return flooded == floodBytes && chat.size() == expected.size(); }, kLongWaitMs));
    const qint64 elapsed = clock.elapsed();
    lateness.Stop();
    stopPeers.dismiss();
    peers->Join();
    qInfo("%lld MiB flooded by %d peers in %lld ms beside %d chat lines (%d of them while every flooder "
          "still sent); the %d ms timer was at most %.0f ms late; %s",
          floodBytes / (1024 * 1024), kFlooders, elapsed, kChatLines, int(chatBeforeFloodEnded),
          testkit::LatenessProbe::kIntervalMs, lateness.WorstMs(), qPrintable(peers->Ledger().Summary()));
    QCOMPARE(chat, expected);
    QVERIFY2(peers->Ledger().LongestWait() <= kChatPasses, qPrintable(peers->Ledger().Summary()));
    QCOMPARE(peers->Ledger().ServedAgainInAPass(), 0);
    QVERIFY(boxes.boxes.isEmpty());
}

QTEST_MAIN(tst_SocketLoad)
#include "tst_socketload.moc"
