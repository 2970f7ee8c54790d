// A whole conversation between one server and two clients, each a real window driven as its
// user would drive it: listening, connecting, lines both ways, and a client leaving.
#include "BoxRecorder.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TLogBox.h"
#include "TServerSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include "client/Unit1.h"
#include "client/Unit2.h"
#include "server/Unit1.h"
#include "server/Unit2.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Runs `command`, which shows `dialog` modally, and does `inside` from within the modal loop.
// Hides the dialog afterwards if it is still open, so the test goes on whatever happened.
void InsideModal(QDialog& dialog, const std::function<void()>& command, const std::function<void()>& inside) {
    QTimer::singleShot(0, &dialog, [&] {
        if (dialog.isVisible() && dialog.isModal())
            inside();
        dialog.hide();
    });
    command();
}

// One user of the client program: its main window and its connection dialog.
struct ClientProgram {
    client::TForm1 Form1;
    client::TForm2 Form2{Form1};

    void Connect(std::uint16_t port) {
        InsideModal(
            Form2, [this] { Form1.SpeedButton1->click(); },
            [this, port] {
                Form2.Edit1->setText(QStringLiteral("127.0.0.1"));
                Form2.Edit2->setText(QString::number(port));
                QTest::mouseClick(Form2.Button1, Qt::LeftButton);
            });
    }

    void TypeLineAndEnter(const QString& line) {
        Form1.Memo2->moveCursor(QTextCursor::End);
        Form1.Memo2->insertPlainText(line); // as an input method delivers Chinese text
        QTest::keyClick(Form1.Memo2, Qt::Key_Return);
    }

    bool Connected() const { return Form1.ConnectionState() == client::TForm1::TConnectionState::Connected; }
};

QStringList ClientEntries(const server::TForm1& server) {
    QStringList names;
    for (int i = 0; i < server.RootNode->childCount(); ++i)
        names << server.RootNode->child(i)->text(0);
    return names;
}

} // namespace

class SideBySideTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("linechat")); }

    void typicalExchange() {
        testsupport::BoxRecorder boxes;
        server::TForm1 server;
        server::TForm2 portDialog(server);
        server.show();
        auto alice = std::make_unique<ClientProgram>();
        ClientProgram bob;
        alice->Form1.show();
        bob.Form1.show();

        // The server's user listens on a port the system chooses; the status line tells which.
        InsideModal(
            portDialog, [&] { server.ListemSB->click(); },
            [&] {
                portDialog.Edit1->setText(QStringLiteral("0"));
                QTest::mouseClick(portDialog.Button1, Qt::LeftButton);
            });
        QVERIFY(server.ServerSocket1->Active());
        const std::uint16_t port = std::uint16_t(server.ServerSocket1->LocalPort());
        QVERIFY(server.StatusBar1->SimpleText().contains(QString::number(port)));

        // Both clients connect; the server lists them in the order it accepted them.
        alice->Connect(port);
        QTRY_VERIFY(alice->Connected());
        QTRY_COMPARE(ClientEntries(server), QStringList{QStringLiteral("Client Socket1")});
        bob.Connect(port);
        QTRY_VERIFY(bob.Connected());
        QTRY_COMPARE(ClientEntries(server),
                     (QStringList{QStringLiteral("Client Socket1"), QStringLiteral("Client Socket2")}));
        QVERIFY(alice->Form1.SpeedButton2->isEnabled() && alice->Form1.SpeedButton3->isEnabled());
        QVERIFY(!alice->Form1.SpeedButton1->isEnabled());

        // A line from each client reaches the server's log with its prefix.
        alice->TypeLineAndEnter(QStringLiteral("hello 你好"));
        QTRY_COMPARE(server.Memo1->Text(), QStringLiteral("收到信息：hello 你好\n"));
        QCOMPARE(alice->Form1.StatusBar1->SimpleText(), QStringLiteral("正在向服务器发送数据！"));
        bob.Form1.Memo2->setPlainText(QStringLiteral("bob here"));
        bob.Form1.SpeedButton3->click();
        QTRY_COMPARE(server.Memo1->Text(), QStringLiteral("收到信息：hello 你好\n收到信息：bob here\n"));

        // The server's line reaches both clients as it was typed, without any prefix.
        server.Memo2->setPlainText(QStringLiteral("welcome 欢迎"));
        server.SpeedButton1->click();
        QTRY_COMPARE(alice->Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\n"));
        QTRY_COMPARE(bob.Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\n"));

        // Alice disconnects: both sides report it and the server's list keeps only Bob.
        alice->Form1.SpeedButton2->click();
        QCOMPARE(alice->Form1.StatusBar1->SimpleText(), QStringLiteral("已断开和服务器的连接！"));
        QVERIFY(alice->Form1.SpeedButton1->isEnabled());
        QTRY_COMPARE(ClientEntries(server), QStringList{QStringLiteral("Client Socket2")});
        QCOMPARE(server.StatusBar1->SimpleText(), QStringLiteral("一个client断开连接！"));

        // The conversation goes on with Bob alone; Alice, gone, gets nothing more.
        server.Memo2->setPlainText(QStringLiteral("just you now"));
        server.SpeedButton1->click();
        QTRY_COMPARE(bob.Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\njust you now\n"));
        QCOMPARE(alice->Form1.Memo1->Text(), QStringLiteral("welcome 欢迎\n"));

        // Alice comes back and is listed under a new number; then she closes her program.
        alice->Connect(port);
        QTRY_VERIFY(alice->Connected());
        QTRY_COMPARE(ClientEntries(server),
                     (QStringList{QStringLiteral("Client Socket2"), QStringLiteral("Client Socket3")}));
        QVERIFY(alice->Form1.close());
        alice.reset();
        QTRY_COMPARE(ClientEntries(server), QStringList{QStringLiteral("Client Socket2")});

        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.Texts().join(u'|')));
    }
};

QTEST_MAIN(SideBySideTest)
#include "tst_sidebyside.moc"
