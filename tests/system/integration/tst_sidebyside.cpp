// A whole conversation between one server and two clients, each a real window driven as its
// user would drive it: listening, connecting, lines both ways, and a client leaving.
#include "BoxRecorder.h"
#include "ClientWindows.h"
#include "ServerWindows.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

using testsupport::ClientWindows;
using testsupport::ServerWindows;

class tst_SideBySide : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("linechat")); }

    void typicalExchange() {
        testsupport::BoxRecorder boxes;
        ServerWindows server{&boxes};
        auto alice = std::make_unique<ClientWindows>(&boxes);
        ClientWindows bob{&boxes};

        // The server's user listens on a port the system chooses; the status line tells which.
        const std::uint16_t port = server.Listen();
        QVERIFY(server.Form1.ServerSocket1->Active());
        QVERIFY(server.Status().contains(QString::number(port)));

        // Both clients connect; the server lists them in the order it accepted them.
        alice->ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(port));
        QTRY_VERIFY(alice->Connected());
        QTRY_COMPARE(server.ClientEntries(), QStringList{QStringLiteral("Client Socket1")});
        bob.ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(port));
        QTRY_VERIFY(bob.Connected());
        QTRY_COMPARE(server.ClientEntries(),
                     (QStringList{QStringLiteral("Client Socket1"), QStringLiteral("Client Socket2")}));
        QVERIFY(alice->Form1.SpeedButton2->isEnabled() && alice->Form1.SpeedButton3->isEnabled());
        QVERIFY(!alice->Form1.SpeedButton1->isEnabled());

        // A line from each client reaches the server's log with its prefix.
        alice->TypeLineAndEnter(QStringLiteral("hello 你好"));
        QTRY_COMPARE(server.Form1.Memo1->Text(), QStringLiteral("收到信息：hello 你好\n"));
        QCOMPARE(alice->Form1.StatusBar1->SimpleText(), QStringLiteral("正在向服务器发送数据！"));
        bob.Form1.Memo2->setPlainText(QStringLiteral("bob here"));
        bob.Form1.SpeedButton3->click();
        QTRY_COMPARE(server.Form1.Memo1->Text(),
                     QStringLiteral("收到信息：hello 你好\n收到信息：bob here\n"));

        // The server's line reaches both clients as it was typed, without any prefix.
        server.Form1.Memo2->setPlainText(QStringLiteral("welcome 欢迎"));
        server.Form1.SpeedButton1->click();
        QTRY_COMPARE(alice->Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\n"));
        QTRY_COMPARE(bob.Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\n"));

        // Alice disconnects: both sides report it and the server's list keeps only Bob.
        alice->Form1.SpeedButton2->click();
        QCOMPARE(alice->Form1.StatusBar1->SimpleText(), QStringLiteral("已断开和服务器的连接！"));
        QVERIFY(alice->Form1.SpeedButton1->isEnabled());
        QTRY_COMPARE(server.ClientEntries(), QStringList{QStringLiteral("Client Socket2")});
        QCOMPARE(server.Status(), QStringLiteral("一个client断开连接！"));

        // The conversation goes on with Bob alone; Alice, gone, gets nothing more.
        server.Form1.Memo2->setPlainText(QStringLiteral("just you now"));
        server.Form1.SpeedButton1->click();
        QTRY_COMPARE(bob.Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\njust you now\n"));
        QCOMPARE(alice->Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\n"));

        // Alice comes back and is listed under a new number; then she closes her program.
        alice->ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(port));
        QTRY_VERIFY(alice->Connected());
        QTRY_COMPARE(server.ClientEntries(),
                     (QStringList{QStringLiteral("Client Socket2"), QStringLiteral("Client Socket3")}));
        QVERIFY(alice->Form1.close());
        alice.reset();
        QTRY_COMPARE(server.ClientEntries(), QStringList{QStringLiteral("Client Socket2")});

        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.Texts().join(u'|')));
    }
};

QTEST_MAIN(tst_SideBySide)
#include "tst_sidebyside.moc"
