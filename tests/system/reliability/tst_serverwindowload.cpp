// Heavy faults seen in the server's window: churn, a room of clients connecting at once, a client
// that never reads while the operator sends 20 MiB, a storm of resets, and a flood past the log's
// bound beside a chat. Sizes shrink with LINECHAT_RELIABILITY_SCALE; measured figures are printed
// with qInfo.

#include "DescriptorLimit.h"
#include "DroppedMarker.h"
#include "FloodBesideChat.h"
#include "LatenessProbe.h"
#include "LoadScale.h"
#include "Loopback.h"
#include "ModalBoxImitation.h"
#include "ServerWindows.h"
#include "StalledPeerRoom.h"
#include "TApplication.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testkit::WaitUntil;
using testsupport::PosixPeer;
using testsupport::ServerWindows;

namespace {

constexpr int kLongWaitMs = 180000;

int Scaled(int count) {
    return std::max(1, int(count * reliability::Scale()));
}

} // namespace

class tst_ServerWindowLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void churnLeavesExactlyTheOpenClientsListed();
    void roomOfClientsConnectingAtOnceIsListedAndReached();
    void clientThatNeverReadsIsDroppedOthersGetEverything();
    void resetStormEmptiesTheListWithOneReportOpen();
    void floodPastTheLogBoundBesideChat();
};

void tst_ServerWindowLoad::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
}

void tst_ServerWindowLoad::churnLeavesExactlyTheOpenClientsListed() {
    ServerWindows windows;
    const std::uint16_t port = windows.Listen();
    constexpr int kPeers = 4;
    constexpr int kLeftOpen = 10;
    const int cycles = Scaled(5000) / kPeers;
    // Peers keep at most four connections waiting to be accepted, within the listener's queue.
    std::atomic<int> listedSoFar = 0, connects = 0;
    QTimer mirror;
    connect(&mirror, &QTimer::timeout, this, [&] { listedSoFar = windows.Form1.ClientCounter - 1; });
    mirror.start(0);
    std::vector<std::vector<PosixPeer>> kept(kPeers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kPeers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < cycles; ++i) {
                for (int spins = 0; connects - listedSoFar >= 4 && spins < 100000; ++spins)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                PosixPeer peer = PosixPeer::Connect(port);
                ++connects;
                ::send(peer.Handle(), "x", 1, MSG_NOSIGNAL);
                if (i >= cycles - kLeftOpen)
                    kept[std::size_t(p)].push_back(std::move(peer));
                else if (i % 5 == 0)
                    peer.Reset();
            }
        });
    }
    QElapsedTimer clock;
    clock.start();
    const bool settled = WaitUntil(
        [&] {
            return windows.Form1.ClientCounter == kPeers * cycles + 1 &&
                   windows.Form1.RootNode->childCount() == kPeers * kLeftOpen;
        },
        kLongWaitMs);
    for (auto& thread : threads)
        thread.join();
    qInfo("%d connections in %lld ms; %d listed at the end; %d reports", int(connects), clock.elapsed(),
          windows.Form1.RootNode->childCount(), int(windows.boxes.boxes.size()));
    QVERIFY(settled);
    QCOMPARE(windows.Form1.ClientCounter, int(connects) + 1);
    QCOMPARE(windows.Form1.ServerSocket1->ActiveConnections(), kPeers * kLeftOpen);
    QCOMPARE(windows.ClientEntries().last(), QStringLiteral("Client Socket%1").arg(int(connects)));

    kept.clear();
    QVERIFY(WaitUntil([&] { return windows.Form1.RootNode->childCount() == 0; }, 10000));
    QCOMPARE(windows.Status(), QStringLiteral("一个client断开连接！"));
}

// A room of people pressing "Connect" at the same moment. Every client whose handshake completes
// believes it is connected, so the server must take each of them: none may be left unlisted, and
// the line sent must reach every one.
void tst_ServerWindowLoad::roomOfClientsConnectingAtOnceIsListedAndReached() {
    const int clients = Scaled(1000);
    QVERIFY(platform::RaiseDescriptorLimit() > 2 * clients + 64); // both ends live in this process
    ServerWindows windows;
    const std::uint16_t port = windows.Listen();
    std::vector<int> room;
    const auto leave = qScopeGuard([&] {
        for (const int fd : room)
            ::close(fd);
    });
    for (int i = 0; i < clients; ++i)
        room.push_back(testkit::StartLoopbackConnect(port)); // none waits for the one before it
    QVERIFY(std::none_of(room.begin(), room.end(), [](int fd) { return fd < 0; }));
    QVERIFY(WaitUntil([&] { return windows.Form1.RootNode->childCount() == clients; }, kLongWaitMs));

    const QByteArray line("to the whole room");
    windows.Form1.Memo2->setPlainText(QString::fromLatin1(line));
    QTest::mouseClick(windows.Form1.SpeedButton1, Qt::LeftButton);
    std::vector<QByteArray> received(room.size());
    const auto everyoneHasIt = [&] {
        bool all = true;
        for (std::size_t i = 0; i < room.size(); ++i) {
            char buffer[64];
            const ssize_t count = ::recv(room[i], buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0)
                received[i].append(buffer, count);
            all = all && received[i].size() >= line.size();
        }
        return all;
    };
    QVERIFY(WaitUntil(everyoneHasIt, kLongWaitMs));
    QVERIFY(std::all_of(received.begin(), received.end(),
                        [&](const QByteArray& bytes) { return bytes == line; }));
    QCOMPARE(windows.ClientEntries().last(), QStringLiteral("Client Socket%1").arg(clients));
}

void tst_ServerWindowLoad::clientThatNeverReadsIsDroppedOthersGetEverything() {
    ServerWindows windows;
    windows.Listen();
    reliability::StalledPeerRoom room([&] { return windows.ConnectClient(); });
    room.StartReading();
    const auto joinReaders = qScopeGuard([&] {
        windows.Form1.ExitSBClick(); // the readers see their connections close
        room.Join();
    });

    // The operator sends a 4096-byte line 5,120 times: 20 MiB to each client. Each line carries
    // the stretch of the pattern where the stream stands.
    constexpr int kLineBytes = 4096;
    constexpr int kSends = 5120;
    for (int i = 0; i < kSends; ++i) {
        windows.Form1.Memo2->setPlainText(
            QString::fromLatin1(reliability::StalledPeerRoom::Stream(qint64(i) * kLineBytes, kLineBytes)));
        windows.Form1.SpeedButton1->click();
        QCoreApplication::processEvents();
        room.NoteMemory();
    }
    const qint64 total = qint64(kSends) * kLineBytes;
    QVERIFY(WaitUntil([&] { return room.AllReceived(total); }, kLongWaitMs));
    qInfo("resident memory grew by at most %lld KiB (the log keeps the 20 MiB sent, as UTF-16) while 20 MiB "
          "went to each of 3 clients; reports: %s",
          room.MemoryGrowth() / 1024, qPrintable(windows.boxes.Texts().join(u'|')));
    QCOMPARE(windows.ClientEntries(),
             (QStringList{QStringLiteral("Client Socket2"), QStringLiteral("Client Socket3")}));
    QCOMPARE(windows.boxes.boxes.size(), 1);
    for (const auto& count : room.Readers())
        QCOMPARE(int(count.mismatches), 0);
}

void tst_ServerWindowLoad::resetStormEmptiesTheListWithOneReportOpen() {
    ServerWindows windows;
    windows.Listen();
    const int peersCount = Scaled(500);
    std::vector<PosixPeer> peers;
    for (int i = 0; i < peersCount; ++i)
        peers.push_back(windows.ConnectClient());
    QCOMPARE(windows.Form1.RootNode->childCount(), peersCount);

    ModalBoxImitation boxes([&] { return windows.Form1.RootNode->childCount() == 0; });
    for (auto& peer : peers)
        peer.Reset();
    QVERIFY(WaitUntil([&] { return windows.Form1.RootNode->childCount() == 0; }, kLongWaitMs));
    qInfo("%d resets: %d boxes, nested at most %d deep", peersCount, int(boxes.texts.size()), boxes.deepest);
    QCOMPARE(boxes.deepest, 1);
    QVERIFY2(boxes.texts.size() <= 3, qPrintable(QString::number(boxes.texts.size())));
    QCOMPARE(boxes.Failures(), peersCount);

    PosixPeer next = windows.ConnectClient();
    QCOMPARE(windows.ClientEntries(), QStringList{QStringLiteral("Client Socket%1").arg(peersCount + 1)});
}

void tst_ServerWindowLoad::floodPastTheLogBoundBesideChat() {
    ServerWindows windows;
    windows.Listen();
    reliability::FloodBesideChat peers([&] { return windows.ConnectClient(); }, 1);
    const qint64 floodBytes = qint64(Scaled(256)) * 1024 * 1024;
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += "flood text without meaning, eighty bytes long, repeated until the log is full\n";
    const qint64 blocks = (floodBytes + block.size() - 1) / block.size();
    const qint64 floodTotal = blocks * block.size() + 12; // and "end of flood"
    // Each chat line is read within kChatPasses passes of the poller after it arrived, and the
    // flooder is served at most once a pass: a reader that took a peer until it had nothing left, or
    // that left the chat for later passes, breaks one or the other.
    constexpr std::uint64_t kChatPasses = 2;
    const auto connections = windows.Form1.ServerSocket1->Connections(); // in accept order
    peers.WatchFairness(*connections[0]);
    std::atomic<qint64> floodRead = 0;
    windows.OnEachRead([&](platform::TCustomWinSocket* socket) {
        floodRead = qint64(connections[1]->BytesReceived());
        peers.NoteRead(socket);
    });
    testkit::LatenessProbe lateness;
    lateness.Start();
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> floodShown = false, talking = true;
    std::atomic<int> chatLines = 0;
    peers.StartFlood(block, blocks, "end of flood");
    // The chat begins once the flood is arriving and goes on until the whole flood has shown, so
    // that its newest lines come last.
    peers.StartTalking([&](int chatter) {
        for (int wait = 0; floodRead == 0 && wait < 100000 && !peers.Stopping(); ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (int i = 0, after = 0; i < 1000000 && after < 20 && !peers.Stopping(); ++i) {
            const QByteArray line = "chat line " + QByteArray::number(i) + '\n';
            ::send(chatter, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL);
            chatLines = i + 1;
            after += floodShown ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        talking = false;
    });
    // Should a check fail, the peers' connections close under the threads before what they use goes.
    const auto stopPeers = qScopeGuard([&] { peers.Stop(); });
    // The whole text is costly to build: look at its end at most four times a second.
    QElapsedTimer sinceLook;
    sinceLook.start();
    const auto logContains = [&](const QString& text) {
        if (sinceLook.elapsed() < 250)
            return false;
        sinceLook.restart();
        const bool found = windows.Form1.Memo1->Text().right(64 * 1024).contains(text);
        lateness.Restart();
        return found;
    };
    // Each read goes to the log before its handler returns, so the flood has shown once every byte
    // of it was read. Building the whole text meanwhile would cost the window more than the flood
    // (tens of megabytes four times a second).
    floodShown = WaitUntil([&] { return floodRead == floodTotal; }, kLongWaitMs);
    QVERIFY(WaitUntil([&] { return logContains(QStringLiteral("end of flood")); }, 10000));
    const qint64 floodMs = clock.elapsed();
    const bool chatEnded = WaitUntil([&] { return !talking; }, kLongWaitMs);
    peers.Join();
    QVERIFY(floodShown && chatEnded);
    // Each read is logged as a line of its own, so the chat's last line is followed by an empty one.
    const QString lastLine = QStringLiteral("chat line %1\n\n").arg(int(chatLines) - 1);
    QVERIFY(WaitUntil([&] { return logContains(lastLine); }, 10000));

    const QString log = windows.Form1.Memo1->Text();
    QList<int> seen;
    for (const auto& match : QRegularExpression(QStringLiteral("chat line (\\d+)\n")).globalMatch(log))
        seen.append(match.captured(1).toInt());
    qInfo("%lld MiB flooded and shown in %lld ms beside %d chat lines; the log keeps %lld characters and "
          "the newest %d chat lines; the 10 ms timer was at most %.1f ms late; %s",
          floodBytes / (1024 * 1024), floodMs, int(chatLines), qint64(log.size()), int(seen.size()),
          lateness.WorstMs(), qPrintable(peers.Ledger().Summary()));
    QVERIFY2(peers.Ledger().LongestWait() <= kChatPasses, qPrintable(peers.Ledger().Summary()));
    QCOMPARE(peers.Ledger().ServedAgainInAPass(), 0);
    QVERIFY(!seen.isEmpty());
    for (qsizetype i = 0; i < seen.size(); ++i)
        QCOMPARE(seen[i], int(chatLines) - int(seen.size()) + int(i)); // in order, none missing
    QVERIFY(qint64(log.size()) * 2 <= qint64(64) * 1024 * 1024);
    if (floodBytes * 2 > qint64(64) * 1024 * 1024)
        QVERIFY(log.startsWith(testkit::kDroppedMarker + u'\n'));
}

QTEST_MAIN(tst_ServerWindowLoad)
#include "tst_serverwindowload.moc"
