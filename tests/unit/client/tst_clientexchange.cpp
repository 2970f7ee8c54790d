// What the client puts on the wire when the user presses Enter or "SendMeg", and how it shows
// what arrives, against a real loopback peer.
#include "ClientWindows.h"
#include "SendBoxText.h"

#include "Iconv.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"
#include "WireText.h"

#include <QPlainTextEdit>
#include <QtTest>

using testsupport::Chinese;
using testsupport::ClientWindows;
using testsupport::Letters;
using testsupport::ShownRows;
using testsupport::Words;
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

// The longest start of text whose UTF-8 fits in bytes, counted character by character.
QByteArray FirstUtf8Bytes(const QString& text, qsizetype bytes) {
    QByteArray taken;
    for (const QChar c : text) {
        const QByteArray one = QString(c).toUtf8();
        if (taken.size() + one.size() > bytes)
            break;
        taken += one;
    }
    return taken;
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

    // Shift, Ctrl and Alt are not looked at: every Enter sends the line it ends and puts its line
    // break in, so the next line typed is sent alone.
    void everyEnterEndsALine_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Ctrl+Shift+Enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Ctrl+keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::ControlModifier);
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::ShiftModifier);
    }

    void everyEnterEndsALine() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        QPlainTextEdit* box = client.Form1.Memo2;
        Type(box, QStringLiteral("one"));
        QTest::keyClick(box, Qt::Key(key), modifiers);
        Type(box, QStringLiteral("two\n"));
        QCOMPARE(peer.ReceiveFor(kQuietMs), QByteArray("onetwo"));
        QCOMPARE(box->toPlainText(), QStringLiteral("one\ntwo\n"));
    }

    void textGoesAsTyped_data() { testsupport::AddAsTypedRows(); }

    // Pasted, then sent by Enter at its end or by SendMeg: the line goes as the user put it in,
    // character for character, either way.
    void textGoesAsTyped() {
        QFETCH(QByteArray, codec);
        QFETCH(QString, pasted);
        QFETCH(QByteArray, wire);
        common::WireText::SetCodecName(codec);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        testsupport::PasteInto(client.Form1.Memo2, pasted);
        QTest::keyClick(client.Form1.Memo2, Qt::Key_Return);
        QCOMPARE(peer.ReceiveFor(kQuietMs), wire);
        client.Form1.SpeedButton3->click();
        QCOMPARE(peer.ReceiveFor(kQuietMs), wire);
    }

    // The line sent is the whole last paragraph the box shows, over all its rows, cut at 4096
    // bytes; the rows hold the text as pasted, wrapped at blanks where there are blanks.
    void sentLineIsTheLastParagraphAsShown_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("wrapsAtBlanks");
        const QString words = Words(600);
        QTest::newRow("words over rows")
            << 300 << QStringLiteral("first line\n") + words << words << false << true;
        QTest::newRow("words in a narrow box")
            << 120 << QStringLiteral("first line\n") + words << words << true << true;
        QTest::newRow("a word wider than the box") << 120 << Letters(3000) << Letters(3000) << false << false;
        QTest::newRow("Chinese") << 200 << Chinese(1000) << Chinese(1000) << true << false;
        QTest::newRow("ends in a line break")
            << 300 << words + QStringLiteral("\n") << words << false << true;
        QTest::newRow("words past the cut") << 300 << Words(6000) << Words(6000) << true << true;
        QTest::newRow("Chinese past the cut") << 300 << Chinese(2000) << Chinese(2000) << false << false;
        const QString longWords = Words(100000);
        QTest::newRow("100 K of words")
            << 300 << QStringLiteral("first\n") + longWords << longWords << false << true;
        QTest::newRow("100 K without a blank") << 200 << Letters(100000) << Letters(100000) << true << false;
        QTest::newRow("100 K of Chinese") << 300 << Chinese(100000) << Chinese(100000) << false << false;
        const QString mixed =
            Words(3000) + u' ' + Chinese(700) + u' ' + Letters(9000) + QStringLiteral(" end");
        QTest::newRow("words, Chinese and a long word")
            << 250 << Words(5000) + u'\n' + mixed << mixed << true << false;
    }

    void sentLineIsTheLastParagraphAsShown() {
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(QString, paragraph);
        QFETCH(bool, byEnter);
        QFETCH(bool, wrapsAtBlanks);
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        QPlainTextEdit* box = client.Form1.Memo2;
        box->resize(width, box->height());
        testsupport::PasteInto(box, text);
        QTRY_COMPARE(ShownRows(box).join(QString()), QString(text).remove(u'\n'));

        // Each typed break ends a row; in a paragraph of words every row but its last ends at a blank.
        const QStringList rows = ShownRows(box);
        const QStringList paragraphs = text.split(u'\n');
        qsizetype row = 0;
        for (const QString& shown : paragraphs) {
            QString rest = shown;
            while (!rest.isEmpty()) {
                QVERIFY2(row < rows.size() && !rows[row].isEmpty(), "an empty row inside a line");
                QVERIFY2(rest.startsWith(rows[row]), qPrintable(rows[row].left(80)));
                rest.remove(0, rows[row].size());
                if (wrapsAtBlanks && shown == paragraph && !rest.isEmpty())
                    QVERIFY2(rows[row].endsWith(u' '), qPrintable(rows[row]));
                ++row;
            }
            row += shown.isEmpty() ? 1 : 0; // an empty line is a row of its own
        }

        if (byEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            client.Form1.SpeedButton3->click();
        const QByteArray wire = FirstUtf8Bytes(paragraph, 4096);
        QCOMPARE(peer.ReceiveAtLeast(wire.size()), wire);
        QCOMPARE(peer.ReceiveFor(kQuietMs), QByteArray());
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
