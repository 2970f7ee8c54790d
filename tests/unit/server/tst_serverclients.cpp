// The server window with real clients on loopback: how it lists them as they come and go, what it
// logs of what they send, and what reaches them on "SendMeg".
#include "SendBoxText.h"
#include "ServerWindows.h"

#include "TApplication.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "WireText.h"
#include "server/ListingBatch.h"

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <vector>

using testsupport::ServerWindows;

namespace {

const QString kConnected = QStringLiteral("一个Client和Server相连!");
const QString kDisconnected = QStringLiteral("一个client断开连接！");
const QString kReceived = QStringLiteral("接收到client的文本");
const QString kSent = QStringLiteral("向客户机发送信息");
const QString kNoClient = QStringLiteral("没有客户机连接，信息未发送！");

// How long a peer listens to prove that nothing arrives.
constexpr int kSilenceMs = 300;
// Ends a wait that would otherwise hang; no speed is asserted with it.
constexpr int kHangBoundMs = 300000;

// Types text as the user would: keys for ASCII, Enter for each line break, and what an input
// method commits for every other character.
void TypeInto(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClick(box, char(c.unicode()));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QCoreApplication::sendEvent(box, &event);
        }
    }
}

// Whether each entry, in order, names the peer at its place and tells that peer's address.
bool ListShows(const ServerWindows& windows, const QStringList& names,
               const std::vector<const testsupport::PosixPeer*>& peers) {
    if (windows.ClientEntries() != names)
        return false;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (!windows.Form1.RootNode->child(int(i))->toolTip(0).startsWith(peers[i]->LocalAddress() + u' '))
            return false;
    }
    return true;
}

} // namespace

class tst_ServerClients : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }
    void cleanup() { common::WireText::SetCodecName({}); }

    void clientsNumberedInAcceptOrder_data();
    void clientsNumberedInAcceptOrder();
    void resetClientLeavesTheList();
    void burstOfClientsListedTogether();
    void clientsComingAndGoingAtRandom();
    void receivedTextIsLogged_data();
    void receivedTextIsLogged();
    void longTextWithoutBlanksIsLoggedWhole();
    void sendMeg_data();
    void sendMeg();
    void sendMegByCtrlEnter_data() { sendMeg_data(); }
    void sendMegByCtrlEnter();
    void enterKeysInTheSendBox_data();
    void enterKeysInTheSendBox();
    void sendMegSendsTextAsTyped_data() { testsupport::AddAsTypedRows(); }
    void sendMegSendsTextAsTyped();

private:
    // Runs a sendMeg_data row with press as the user's way to "SendMeg".
    void CheckSendMeg(const std::function<void(ServerWindows&)>& press);
};

void tst_ServerClients::clientsNumberedInAcceptOrder_data() {
    QTest::addColumn<int>("leaving");
    QTest::addColumn<QStringList>("afterLeaving");
    QTest::addColumn<QStringList>("afterThird");

    QTest::newRow("second of two leaves")
        << 1 << QStringList{"Client Socket1"} << QStringList{"Client Socket1", "Client Socket3"};
    QTest::newRow("first of two leaves")
        << 0 << QStringList{"Client Socket2"} << QStringList{"Client Socket2", "Client Socket3"};
}

void tst_ServerClients::clientsNumberedInAcceptOrder() {
    QFETCH(int, leaving);
    QFETCH(QStringList, afterLeaving);
    QFETCH(QStringList, afterThird);
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer peers[2] = {windows.ConnectClient(), windows.ConnectClient()};
    QCOMPARE(windows.ClientEntries(), (QStringList{"Client Socket1", "Client Socket2"}));
    QCOMPARE(windows.Status(), kConnected);
    QVERIFY(windows.Form1.RootNode->isExpanded());
    QVERIFY(windows.Form1.RootNode->child(0)->toolTip(0).startsWith("127.0.0.1:"));

    peers[leaving].Close();
    QTRY_COMPARE(windows.ClientEntries(), afterLeaving);
    QCOMPARE(windows.Status(), kDisconnected);

    testsupport::PosixPeer third = windows.ConnectClient();
    QCOMPARE(windows.ClientEntries(), afterThird);
    QCOMPARE(windows.Form1.ClientCounter, 4);
    QVERIFY(windows.boxes.boxes.isEmpty());
}

void tst_ServerClients::resetClientLeavesTheList() {
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer first = windows.ConnectClient();
    testsupport::PosixPeer second = windows.ConnectClient();

    first.Reset();

    QTRY_COMPARE(windows.ClientEntries(), QStringList{"Client Socket2"});
    QCOMPARE(windows.Status(), kDisconnected);
    // The reset itself may still be reported, as a failure of the connection.
    for (const QString& text : windows.boxes.Texts())
        QVERIFY2(text.startsWith("Asynchronous socket error "), qPrintable(text));
}

// Each insertion into the list makes it lay out every entry again; a burst of clients, each
// accepted on a pass of its own, is listed in a few insertions, in the order they came. A client
// after a quiet spell is listed at once.
void tst_ServerClients::burstOfClientsListedTogether() {
    constexpr int kBurst = 200;
    ServerWindows windows;
    const std::uint16_t port = windows.Listen();
    int listedAtFirstAccept = -1;
    windows.OnEachAccept([&](platform::TCustomWinSocket*) {
        if (listedAtFirstAccept < 0)
            listedAtFirstAccept = windows.Form1.RootNode->childCount();
    });
    std::vector<testsupport::PosixPeer> peers;
    peers.push_back(testsupport::PosixPeer::Connect(port));
    QTRY_COMPARE(listedAtFirstAccept, 1);

    int insertions = 0;
    connect(windows.Form1.TreeView1->model(), &QAbstractItemModel::rowsInserted, this, [&] { ++insertions; });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kBurst; ++i) {
        peers.push_back(testsupport::PosixPeer::Connect(port));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(windows.Form1.RootNode->childCount(), kBurst + 1, kHangBoundMs);
    // At most one insertion a batch interval, with room for a timer that fires early.
    const qint64 bound = 2 * clock.elapsed() / server::ListingBatch::kBatchMs + 2;
    QVERIFY2(insertions <= bound,
             qPrintable(QStringLiteral("%1 insertions in %2 ms").arg(insertions).arg(clock.elapsed())));
    QStringList names;
    std::vector<const testsupport::PosixPeer*> order;
    for (int i = 0; i <= kBurst; ++i) {
        names.append(QStringLiteral("Client Socket%1").arg(i + 1));
        order.push_back(&peers[std::size_t(i)]);
    }
    QVERIFY(ListShows(windows, names, order));
}

// Clients come in bunches and leave at random, some before their entry is listed; once the window
// has caught up, the list holds exactly the open peers, in the order they came, by their numbers.
void tst_ServerClients::clientsComingAndGoingAtRandom() {
    constexpr int kSteps = 60;
    for (const quint32 seed : {1u, 2u, 3u}) {
        ServerWindows windows;
        const std::uint16_t port = windows.Listen();
        QRandomGenerator random(seed);
        struct Visitor {
            QString name;
            testsupport::PosixPeer peer;
        };
        std::vector<Visitor> open;
        int counted = 0;
        for (int step = 0; step < kSteps; ++step) {
            for (int arriving = random.bounded(4); arriving > 0; --arriving)
                open.push_back({QStringLiteral("Client Socket%1").arg(++counted),
                                testsupport::PosixPeer::Connect(port)});
            for (int leaving = random.bounded(3); leaving > 0 && !open.empty(); --leaving)
                open.erase(open.begin() + random.bounded(int(open.size()))); // closes the peer
            QTest::qWait(random.bounded(2) == 0 ? 0 : random.bounded(2 * server::ListingBatch::kBatchMs));
            if (step % 10 != 9)
                continue;
            QStringList names;
            std::vector<const testsupport::PosixPeer*> peers;
            for (const Visitor& visitor : open) {
                names.append(visitor.name);
                peers.push_back(&visitor.peer);
            }
            QVERIFY2(QTest::qWaitFor([&] { return ListShows(windows, names, peers); }, kHangBoundMs),
                     qPrintable(QStringLiteral("seed %1, step %2: %3 instead of %4")
                                    .arg(seed)
                                    .arg(step)
                                    .arg(windows.ClientEntries().join(u','), names.join(u','))));
        }
        QVERIFY(windows.boxes.boxes.isEmpty());
    }
}

void tst_ServerClients::receivedTextIsLogged_data() {
    QTest::addColumn<QByteArray>("codeSet");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");

    QTest::newRow("hello") << QByteArray() << QByteArray("hello") << "收到信息：hello\n";
    QTest::newRow("Chinese in UTF-8")
        << QByteArray("UTF-8") << QStringLiteral("你好，世界").toUtf8() << "收到信息：你好，世界\n";
    QTest::newRow("Chinese in GB2312")
        << QByteArray("GB2312") << QByteArray("\xC4\xE3\xBA\xC3") << "收到信息：你好\n";
    QTest::newRow("line breaks") << QByteArray() << QByteArray("first\nsecond\n\nfourth")
                                 << "收到信息：first\nsecond\n\nfourth\n";
}

void tst_ServerClients::receivedTextIsLogged() {
    QFETCH(QByteArray, codeSet);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    common::WireText::SetCodecName(codeSet);
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer client = windows.ConnectClient();

    QVERIFY(client.Send(bytes));

    QTRY_COMPARE(windows.Form1.Memo1->Text(), logged);
    QCOMPARE(windows.Status(), kReceived);
}

void tst_ServerClients::longTextWithoutBlanksIsLoggedWhole() {
    // One word of 1 MiB, which has no place to wrap at a blank. How fast it shows is B4's figure
    // in bench/; the wait below only ends a hang.
    const QByteArray word(1 << 20, 'x');
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer client = windows.ConnectClient();

    QVERIFY(client.Send(word));

    QTRY_COMPARE_WITH_TIMEOUT(windows.Form1.Memo1->Text().count(u'x'), word.size(), kHangBoundMs);
    // It may arrive in several reads; each is one log line with the prefix.
    const QStringList lines = windows.Form1.Memo1->Text().split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        QVERIFY(line.startsWith(QStringLiteral("收到信息：x")));
}

void tst_ServerClients::sendMeg_data() {
    QTest::addColumn<int>("clients");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("status");

    QTest::newRow("to both of two clients") << 2 << "hello" << QByteArray("hello") << "发送信息：hello\n"
                                            << kSent;
    QTest::newRow("the last line only")
        << 1 << "first\nsecond" << QByteArray("second") << "发送信息：second\n"
        << kSent;
    QTest::newRow("the line before a final break") << 1 << "first\nsecond\n"
                                                   << QByteArray("second") << "发送信息：second\n"
                                                   << kSent;
    QTest::newRow("Chinese") << 1 << "你好" << QStringLiteral("你好").toUtf8() << "发送信息：你好\n" << kSent;
    QTest::newRow("empty box: logged, nothing sent") << 1 << "" << QByteArray() << "发送信息：\n" << kSent;
    QTest::newRow("no client: nothing logged") << 0 << "hello" << QByteArray() << "" << kNoClient;
}

void tst_ServerClients::sendMeg() {
    CheckSendMeg(
        [](ServerWindows& windows) { QTest::mouseClick(windows.Form1.SpeedButton1, Qt::LeftButton); });
}

// Ctrl+Enter in the send box does what the button does, and puts no line break in.
void tst_ServerClients::sendMegByCtrlEnter() {
    CheckSendMeg([](ServerWindows& windows) {
        QTest::keyClick(windows.Form1.Memo2, Qt::Key_Return, Qt::ControlModifier);
    });
}

void tst_ServerClients::CheckSendMeg(const std::function<void(ServerWindows&)>& press) {
    QFETCH(int, clients);
    QFETCH(QString, typed);
    QFETCH(QByteArray, wire);
    QFETCH(QString, logged);
    QFETCH(QString, status);
    common::WireText::SetCodecName("UTF-8");
    ServerWindows windows;
    windows.Listen();
    std::vector<testsupport::PosixPeer> peers;
    for (int i = 0; i < clients; ++i)
        peers.push_back(windows.ConnectClient());
    TypeInto(windows.Form1.Memo2, typed);
    QCOMPARE(windows.Form1.Memo2->toPlainText(), typed);

    press(windows);

    for (auto& peer : peers) {
        if (wire.isEmpty()) // waits only to prove that nothing arrives
            QCOMPARE(peer.ReceiveFor(kSilenceMs), QByteArray());
        else
            QCOMPARE(peer.ReceiveAtLeast(wire.size()), wire);
    }
    QCOMPARE(windows.Form1.Memo1->Text(), logged);
    QCOMPARE(windows.Status(), status);
    QCOMPARE(windows.Form1.Memo2->toPlainText(), typed); // the send box is never cleared
    QVERIFY(windows.boxes.boxes.isEmpty());
}

// Only Ctrl+Enter sends; every other Enter starts a line, as in a text box.
void tst_ServerClients::enterKeysInTheSendBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("sends");

    using M = Qt::KeyboardModifier;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(M::ControlModifier) << true;
    QTest::newRow("Ctrl+keypad Enter")
        << int(Qt::Key_Enter) << (M::ControlModifier | M::KeypadModifier) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(M::KeypadModifier) << false;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(M::ShiftModifier) << false;
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(M::AltModifier) << false;
    QTest::newRow("Ctrl+Shift+Enter")
        << int(Qt::Key_Return) << (M::ControlModifier | M::ShiftModifier) << false;
}

void tst_ServerClients::enterKeysInTheSendBox() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, sends);
    common::WireText::SetCodecName("UTF-8");
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer peer = windows.ConnectClient();
    TypeInto(windows.Form1.Memo2, QStringLiteral("one\ntwo"));
    QTest::keyClick(windows.Form1.Memo2, Qt::Key(key), modifiers);
    // Waits the full time to prove that nothing more arrives.
    QCOMPARE(peer.ReceiveFor(kSilenceMs), sends ? QByteArray("two") : QByteArray());
    QCOMPARE(windows.Form1.Memo2->toPlainText(),
             sends ? QStringLiteral("one\ntwo") : QStringLiteral("one\ntwo\n"));
    QCOMPARE(windows.Status(), sends ? kSent : kConnected);
}

// Pasted, then "SendMeg": the line goes to the client as the user put it in, character for character.
void tst_ServerClients::sendMegSendsTextAsTyped() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, pasted);
    QFETCH(QByteArray, wire);
    common::WireText::SetCodecName(codec);
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer peer = windows.ConnectClient();
    testsupport::PasteInto(windows.Form1.Memo2, pasted);
    QTest::mouseClick(windows.Form1.SpeedButton1, Qt::LeftButton);
    QCOMPARE(peer.ReceiveFor(kSilenceMs), wire);
}

QTEST_MAIN(tst_ServerClients)
#include "tst_serverclients.moc"
