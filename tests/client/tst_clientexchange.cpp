// What the client puts on the wire when the user presses Enter or "SendMeg", and how it shows
// what arrives, against a real loopback peer.
#include "ClientWindows.h"

#include "Iconv.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"
#include "WireText.h"

#include <QPlainTextEdit>
#include <QtTest>

using testsupport::ClientWindows;
using State = testsupport::ClientState;
using testsupport::PosixListener;
using testsupport::PosixPeer;

namespace {

// How long a peer listens to prove that nothing (more) arrives.
constexpr int kQuietMs = 300;

// Types into the send box as the user would: '\n' presses Enter, any other character is typed.
void Type(QPlainTextEdit* box, const QString& keys, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (const QChar key : keys) {
        if (key == u'\n')
            QTest::keyClick(box, Qt::Key_Return, modifiers);
        else if (key.unicode() < 0x80)
            QTest::keyClick(box, char(key.unicode()), modifiers);
        else // a character no key of the test's keyboard has, as an input method delivers it
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(key), modifiers);
    }
}

} // namespace

class tst_ClientExchange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }
    void init() { common::WireText::SetCodecName("UTF-8"); }
    void cleanup() { common::WireText::SetCodecName({}); }

    void enter_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("already");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("status");

        const QString sending = QStringLiteral("正在向服务器发送数据！");
        const QString connected = QStringLiteral("和服务器已经建立连接！");
        const QString longLine = QStringLiteral("word ").repeated(120).trimmed();
        QTest::newRow("typed line") << true << QString() << QStringLiteral("hello\n") << QByteArray("hello")
                                    << sending;
        QTest::newRow("Enter again resends it")
            << true << QString() << QStringLiteral("hello\n\n") << QByteArray("hellohello") << sending;
        QTest::newRow("third Enter sends nothing")
            << true << QString() << QStringLiteral("hello\n\n\n") << QByteArray("hellohello") << sending;
        QTest::newRow("only the last line")
            << true << QString() << QStringLiteral("one\ntwo\n") << QByteArray("onetwo") << sending;
        QTest::newRow("Enter in an empty box")
            << true << QString() << QStringLiteral("\n") << QByteArray() << sending;
        QTest::newRow("wrapped line goes whole")
            << true << longLine << QStringLiteral("\n") << longLine.toUtf8() << sending;
        QTest::newRow("long line cut to 4096 bytes")
            << true << QString(5000, u'x') << QStringLiteral("\n") << QByteArray(4096, 'x') << sending;
        QTest::newRow("cut never splits a character") << true << QString(2000, u'中') << QStringLiteral("\n")
                                                      << QString(1365, u'中').toUtf8() << sending;
        QTest::newRow("Chinese line")
            << true << QString() << QStringLiteral("你好\n") << QStringLiteral("你好").toUtf8() << sending;
        QTest::newRow("letters alone send nothing")
            << true << QString() << QStringLiteral("hello") << QByteArray() << connected;
        QTest::newRow("Enter while not connected")
            << false << QString() << QStringLiteral("hello\n") << QByteArray() << QString();
        // A '|' in the box's text stands for the cursor.
        QTest::newRow("cursor on an earlier line") << true << QStringLiteral("first|\nsecond")
                                                   << QStringLiteral("\n") << QByteArray("first") << sending;
        QTest::newRow("cursor inside an earlier line sends all of it")
            << true << QStringLiteral("fi|rst\nsecond") << QStringLiteral("\n") << QByteArray("first")
            << sending;
        QTest::newRow("cursor in the middle of the last line")
            << true << QStringLiteral("one\nhello |world") << QStringLiteral("\n")
            << QByteArray("hello world") << sending;
        QTest::newRow("Enter again on an earlier line resends it")
            << true << QStringLiteral("first|\nsecond") << QStringLiteral("\n\n") << QByteArray("firstfirst")
            << sending;
    }

    void enter() {
        QFETCH(bool, connected);
        QFETCH(QString, already);
        QFETCH(QString, keys);
        QFETCH(QByteArray, wire);
        QFETCH(QString, status);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer;
        if (connected)
            peer = client.ConnectTo(listener);
        QPlainTextEdit* box = client.Form1.Memo2;
        const qsizetype cursor = already.contains(u'|') ? already.indexOf(u'|') : already.size();
        already.remove(u'|');
        box->setPlainText(already);
        QTextCursor place = box->textCursor();
        place.setPosition(int(cursor));
        box->setTextCursor(place);

        Type(box, keys);

        if (connected) {
            // Collects for a while, so that a send too many would show too.
            QCOMPARE(peer.ReceiveFor(kQuietMs), wire);
        }
        QCOMPARE(box->toPlainText(), QString(already).insert(cursor, keys)); // the key is not swallowed
        QCOMPARE(client.Form1.StatusBar1->SimpleText(), status);
        QCOMPARE(client.Form1.Memo1->Text(), QString()); // sends are not logged
    }

    void modifiersAreNotLookedAt() {
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        Type(client.Form1.Memo2, QStringLiteral("up\n"), Qt::ShiftModifier);
        QCOMPARE(peer.ReceiveAtLeast(2), QByteArray("up"));
    }

    void sendMegSendsLastLine() {
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        client.Form1.Memo2->setPlainText(QStringLiteral("first\nsecond"));
        client.Form1.Memo2->moveCursor(QTextCursor::Start); // where the cursor is does not matter
        client.Form1.SpeedButton3->click();
        QCOMPARE(peer.ReceiveAtLeast(6), QByteArray("second"));
        QCOMPARE(client.Form1.StatusBar1->SimpleText(), QStringLiteral("正在向服务器发送信息！"));
        QCOMPARE(client.Form1.Memo2->toPlainText(), QStringLiteral("first\nsecond")); // never cleared
    }

    void sendToResetConnection_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Enter") << false;
        QTest::newRow("SendMeg") << true;
    }

    // The peer has reset the connection, and the send runs before the client has heard of it:
    // the failed send ends the connection quietly and the window says so, not that it is sending.
    void sendToResetConnection() {
        QFETCH(bool, byButton);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        peer.Reset();
        client.Form1.Memo2->setPlainText(QStringLiteral("lost"));
        client.Form1.Memo2->moveCursor(QTextCursor::End);
        if (byButton)
            client.Form1.SpeedButton3->click();
        else
            QTest::keyClick(client.Form1.Memo2, Qt::Key_Return);
        QCOMPARE(client.Form1.ConnectionState(), State::Disconnected);
        QCOMPARE(client.Form1.StatusBar1->SimpleText(), QStringLiteral("已断开和服务器的连接！"));
        QVERIFY(client.Form1.SpeedButton1->isEnabled());
        QVERIFY(client.boxes.boxes.isEmpty());
    }

    void received_data() {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The second part starts with a character of several bytes: the first read ends inside it.
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QStringLiteral("服务器说：\n第一行")
                               << QStringLiteral("你好\n second line");
        QTest::newRow("GB2312") << QByteArray("GB2312") << QStringLiteral("服务器说：\n第一行")
                                << QStringLiteral("你好\n second line");
        QTest::newRow("a lone character cut in two")
            << QByteArray("GB2312") << QString() << QStringLiteral("中");
        QTest::newRow("Latin letter cut in two")
            << QByteArray("UTF-8") << QStringLiteral("abc") << QStringLiteral("é and more");
    }

    void received() {
        QFETCH(QByteArray, codec);
        QFETCH(QString, first);
        QFETCH(QString, second);
        common::WireText::SetCodecName(codec);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        const QByteArray firstBytes = common::WireText::Encode(first);
        const QByteArray secondBytes = common::WireText::Encode(second);
        QVERIFY(common::WireText::Encode(second.left(1)).size() > 1);

        // The first read ends inside a character: what it shows holds only the whole ones.
        const QString shownFirst = first.isEmpty() ? QString() : first + u'\n';
        QVERIFY(peer.Send(firstBytes + secondBytes.left(1)));
        QTRY_COMPARE(client.Form1.ClientSocket1->Socket()->ReceiveLength(), 0); // all was read
        QCOMPARE(client.Form1.Memo1->Text(), shownFirst);
        QVERIFY(peer.Send(secondBytes.mid(1)));
        QTRY_COMPARE(client.Form1.Memo1->Text(), shownFirst + second + u'\n');
        QCOMPARE(client.Form1.StatusBar1->SimpleText(), QStringLiteral("和服务器已经建立连接！"));
    }

    // A server in another code set than the client's locale: a Windows server in code page 936 to
    // a UTF-8 desktop, or the other way round. The server's bytes, and the bytes the client should
    // send, come from the C library's iconv.
    void speaksTheServersCodeSet_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("server"); // iconv's name for what the server writes
        QTest::addColumn<QByteArray>("settled");

        QTest::newRow("UTF-8 desktop, code page 936 server")
            << QByteArray("UTF-8") << QByteArray("CP936") << QByteArray("GB18030");
        QTest::newRow("GB18030 desktop, UTF-8 server")
            << QByteArray("GB18030") << QByteArray("UTF-8") << QByteArray("UTF-8");
        QTest::newRow("GBK desktop, code page 936 server")
            << QByteArray("GBK") << QByteArray("CP936") << QByteArray("GBK");
    }

    void speaksTheServersCodeSet() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, settled);
        common::WireText::SetCodecName(locale);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        const QString place = QStringLiteral("127.0.0.1:%1").arg(listener.Port());
        QCOMPARE(client.Form1.StatusBar1->toolTip(),
                 QStringLiteral("已连接服务器 %1 · 编码：%2（本机编码，尚未确定）")
                     .arg(place, QString::fromLatin1(locale)));

        QVERIFY(peer.Send(testsupport::IconvBytes(server.constData(), QStringLiteral("欢迎各位同事"))));
        QTRY_COMPARE(client.Form1.Memo1->Text(), QStringLiteral("欢迎各位同事\n"));
        const QString hint =
            QStringLiteral("已连接服务器 %1 · 编码：%2").arg(place, QString::fromLatin1(settled));
        QCOMPARE(client.Form1.StatusBar1->toolTip(), hint);
        QCOMPARE(client.Form1.StatusBar1->accessibleDescription(), hint);

        Type(client.Form1.Memo2, QStringLiteral("你好，服务器\n"));
        const QByteArray wire = testsupport::IconvBytes(settled.constData(), QStringLiteral("你好，服务器"));
        QCOMPARE(peer.ReceiveAtLeast(wire.size()), wire);
    }
};

QTEST_MAIN(tst_ClientExchange)
#include "tst_clientexchange.moc"
