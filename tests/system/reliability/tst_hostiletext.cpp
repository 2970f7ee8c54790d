// Hostile text from peers, in both programs' windows: every byte shows as plain text, nothing is
// cut short, nothing is read as markup or as a format, and nothing crashes.

#include "BoxRecorder.h"
#include "CLibraryText.h"
#include "ClientWindows.h"
#include "LoadScale.h"
#include "PosixPeer.h"
#include "ServerWindows.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TServerSocket.h"
#include "TStatusBar.h"
#include "WaitUntil.h"
#include "WireText.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <sys/socket.h>
#include <thread>

using testsupport::ClientWindows;
using testsupport::PosixListener;
using testsupport::PosixPeer;
using testsupport::ServerWindows;

namespace {

const QString kReceivedPrefix = QStringLiteral("收到信息：");

// Both programs, each connected to a peer of its own: a client of the server, a server of the
// client.
struct ConnectedPrograms {
    ConnectedPrograms() {
        server.Listen();
        clientOfServer = server.ConnectClient();
        peerOfClient = client.ConnectTo(serverOfClient);
    }

    bool Ready() const { return server.Form1.ServerSocket1->ActiveConnections() == 1 && client.Connected(); }

    testsupport::BoxRecorder boxes;
    ServerWindows server{&boxes};
    ClientWindows client{&boxes};
    PosixListener serverOfClient;
    PosixPeer clientOfServer;
    PosixPeer peerOfClient;
};

// What the server's log shows for these reads, and what the client's shows. A read that shows no
// text adds nothing to either.
QString ServerLog(const QStringList& reads) {
    QString log;
    for (const QString& read : reads)
        log += read.isEmpty() ? QString() : kReceivedPrefix + read + u'\n';
    return log;
}

QString ClientLog(const QStringList& reads) {
    QString log;
    for (const QString& read : reads)
        log += read.isEmpty() ? QString() : read + u'\n';
    return log;
}

QByteArray RandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator generator(20240611);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    bytes.back() = 'z'; // ends on a whole character, so that all of it shows
    return bytes;
}

// Runs inside a message box's modal loop once one shows: returns its text format and text, and
// closes it.
void InspectNextMessageBox(Qt::TextFormat* format, QString* text) {
    QTimer::singleShot(10, [format, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            InspectNextMessageBox(format, text);
            return;
        }
        *format = box->textFormat();
        *text = box->text();
        box->accept();
    });
}

} // namespace

class tst_HostileText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void shownAsPlainTextInBothLogs_data();
    void shownAsPlainTextInBothLogs();
    void textWithoutLineBreakArrivesWhole();
    void statusLinesArePlain();
    void errorReportQuotesTypedTextPlainly();
};

void tst_HostileText::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("client"));
}

void tst_HostileText::cleanup() {
    common::WireText::SetCodecName({});
}

void tst_HostileText::shownAsPlainTextInBothLogs_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QList<QByteArray>>("parts"); // each sent once the one before it has shown
    QTest::addColumn<QStringList>("reads");       // the text each part shows as
    // When not empty, the peers then close, and the text the close adds to both logs.
    QTest::addColumn<QString>("atClose");
    const auto same = [](const char* text) { return QList<QByteArray>{text}; };
    const auto shown = [](const QString& text) { return QStringList{text}; };
    QTest::newRow("bold markup") << QByteArray("UTF-8") << same("<b>x</b>") << shown("<b>x</b>") << QString();
    QTest::newRow("image markup") << QByteArray("UTF-8") << same("<img src=x>") << shown("<img src=x>")
                                  << QString();
    QTest::newRow("format directives")
        << QByteArray("UTF-8") << same("%s%n%x%p%%") << shown("%s%n%x%p%%") << QString();
    QTest::newRow("NUL bytes") << QByteArray("UTF-8") << QList<QByteArray>{QByteArray("a\0b\0\0c", 6)}
                               << shown(QStringLiteral("a%1b%1%1c").arg(QChar(u'\0'))) << QString();
    QTest::newRow("bytes invalid in UTF-8") << QByteArray("UTF-8")
                                            << same("ok\xff\xfe\x80"
                                                    "end")
                                            << shown(QStringLiteral("ok\uFFFD\uFFFD\uFFFDend")) << QString();
    // A peer's first Chinese text in UTF-8 (汉) settles its connection in UTF-8; bytes that are no
    // UTF-8 from it later are broken text, not a sign of another code set.
    const QByteArray han("\xe6\xb1\x89");
    QTest::newRow("bytes invalid in UTF-8 from a UTF-8 peer")
        << QByteArray("UTF-8")
        << QList<QByteArray>{han, "ok\xff\xfe\x80"
                                  "end"}
        << QStringList{"汉", QStringLiteral("ok\uFFFD\uFFFD\uFFFDend")} << QString();
    QTest::newRow("UTF-8 character split across reads")
        << QByteArray("UTF-8")
        << QList<QByteArray>{"ab\xe4\xb8", "\xad"
                                           "cd"}
        << QStringList{QStringLiteral("ab"), QStringLiteral("中cd")} << QString();
    QTest::newRow("a read that holds no whole character")
        << QByteArray("UTF-8") << QList<QByteArray>{"\xe4\xb8", "\xad"}
        << QStringList{QString(), QStringLiteral("中")} << QString();
    QTest::newRow("GB18030 character split across reads")
        << QByteArray("GB18030")
        << QList<QByteArray>{"ab\xd6", "\xd0"
                                       "cd"}
        << QStringList{QStringLiteral("ab"), QStringLiteral("中cd")} << QString();
    QTest::newRow("GB18030 four-byte character split across reads")
        << QByteArray("GB18030") << QList<QByteArray>{"ab\x95\x32", "\x82\x36"}
        << QStringList{QStringLiteral("ab"), QStringLiteral("𠀀")} << QString();
    QTest::newRow("code page 936 text under a GB2312 locale")
        << QByteArray("GB2312") << same("\xD6\xEC\xE9\x46\xBB\xF9 \x86\xB4 \x88\xD2") << shown("朱镕基 喆 堃")
        << QString();
    // A start of a character that the next byte cannot continue, in two reads and in one: one
    // U+FFFD, and the bytes after it as they are.
    QTest::newRow("EUC-JP start cut short by the next read")
        << QByteArray("EUC-JP") << QList<QByteArray>{"x\x8F\xA3", "q"}
        << QStringList{"x", QStringLiteral("\uFFFDq")} << QString();
    QTest::newRow("Big5 start cut short by SUB")
        << QByteArray("BIG5") << same("x\xA4\x1Aq") << shown(QStringLiteral("x\uFFFD\x1Aq")) << QString();
    QTest::newRow("GB18030 character of its 2022 edition")
        << QByteArray("GB18030") << same("\xFE\x51") << shown(QString::fromUcs4(U"\U00020087")) << QString();
    QTest::newRow("character cut by the close")
        << QByteArray("GB18030") << same("ab\xd6") << shown("ab") << QString(QChar::ReplacementCharacter);
    QTest::newRow("CR LF and a lone CR break lines")
        << QByteArray("UTF-8") << same("one\r\ntwo\rthree\r\n") << shown(QStringLiteral("one\ntwo\nthree\n"))
        << QString();
    const QByteArray random = RandomBytes(4096);
    // As the C library reads the bytes; the log shows CR LF and CR as line breaks, as LF.
    QString randomShown = fuzzing::CLibraryText("UTF-8", random);
    randomShown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QTest::newRow("random binary") << QByteArray("UTF-8") << QList<QByteArray>{random} << shown(randomShown)
                                   << QString();
    QTest::newRow("random binary from a UTF-8 peer") << QByteArray("UTF-8") << QList<QByteArray>{han, random}
                                                     << QStringList{"汉", randomShown} << QString();
}

void tst_HostileText::shownAsPlainTextInBothLogs() {
    QFETCH(QByteArray, codec);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QStringList, reads);
    QFETCH(QString, atClose);
    common::WireText::SetCodecName(codec);
    ConnectedPrograms programs;
    QTRY_VERIFY(programs.Ready());

    const auto serverSide = programs.server.Form1.ServerSocket1->Connections().front();
    const auto clientSide = programs.client.Form1.ClientSocket1->Socket();
    std::uint64_t sent = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QVERIFY(programs.clientOfServer.Send(parts[i]));
        QVERIFY(programs.peerOfClient.Send(parts[i]));
        // Each part is read before the next is sent, so each is a read of its own.
        sent += std::uint64_t(parts[i].size());
        QTRY_COMPARE(serverSide->BytesReceived(), sent);
        QTRY_COMPARE(clientSide->BytesReceived(), sent);
        QTRY_COMPARE(programs.server.Form1.Memo1->Text(), ServerLog(reads.mid(0, i + 1)));
        QTRY_COMPARE(programs.client.Form1.Memo1->Text(), ClientLog(reads.mid(0, i + 1)));
    }
    QVERIFY(programs.boxes.boxes.isEmpty());
    if (!atClose.isEmpty()) {
        programs.clientOfServer.Close();
        programs.peerOfClient.Close();
        QTRY_COMPARE(programs.server.Form1.Memo1->Text(), ServerLog(reads + QStringList{atClose}));
        QTRY_COMPARE(programs.client.Form1.Memo1->Text(), ClientLog(reads + QStringList{atClose}));
        QCOMPARE(programs.server.Form1.StatusBar1->SimpleText(), QStringLiteral("一个client断开连接！"));
        QCOMPARE(programs.client.Form1.StatusBar1->SimpleText(), QStringLiteral("已断开和服务器的连接！"));
        return;
    }
    // Later text still arrives on both connections.
    QVERIFY(programs.clientOfServer.Send("after"));
    QTRY_VERIFY(programs.server.Form1.Memo1->Text().endsWith(kReceivedPrefix + QStringLiteral("after\n")));
}

void tst_HostileText::textWithoutLineBreakArrivesWhole() {
    const qint64 size = qint64(16 * 1024 * 1024 * reliability::Scale());
    ConnectedPrograms programs;
    QTRY_VERIFY(programs.Ready());
    const QByteArray text(size, 'y');
    std::thread serverSide(
        [&] { ::send(programs.clientOfServer.Handle(), text.constData(), size_t(size), 0); });
    std::thread clientSide(
        [&] { ::send(programs.peerOfClient.Handle(), text.constData(), size_t(size), 0); });
    // Length() is cheap, Text() is not: wait on the first, then check the text once.
    const bool arrived = testkit::WaitUntil(
        [&] {
            return programs.server.Form1.Memo1->Length() >= size &&
                   programs.client.Form1.Memo1->Length() >= size;
        },
        120000);
    serverSide.join();
    clientSide.join();
    QVERIFY(arrived);
    const auto count = [](const platform::TLogBox* log) { return log->Text().count(u'y'); };
    QTRY_COMPARE(count(programs.server.Form1.Memo1), size);
    QTRY_COMPARE(count(programs.client.Form1.Memo1), size);
    // Each read shows as one line of the log; nothing but the text and the prefixes is in it.
    const QString serverLog = programs.server.Form1.Memo1->Text();
    const qsizetype reads = serverLog.count(kReceivedPrefix);
    QCOMPARE(serverLog.size(), size + reads * (kReceivedPrefix.size() + 1));
    QCOMPARE(programs.client.Form1.Memo1->Length(), programs.client.Form1.Memo1->Text().size());
    qInfo("a %lld-byte text without a line break arrived in %lld reads at the server", size, reads);
}

void tst_HostileText::statusLinesArePlain() {
    ConnectedPrograms programs;
    for (const QWidget* line : {static_cast<QWidget*>(programs.server.Form1.StatusBar1),
                                static_cast<QWidget*>(programs.client.Form1.StatusBar1)}) {
        const auto labels = line->findChildren<QLabel*>();
        QVERIFY(!labels.isEmpty());
        for (const QLabel* label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

void tst_HostileText::errorReportQuotesTypedTextPlainly() {
    ConnectedPrograms programs;
    platform::BoxPresenter::SetRecorder(nullptr); // the real boxes this time
    const QString typed = QStringLiteral("<b>x</b><img src=x>%s%n");
    Qt::TextFormat format = Qt::AutoText;
    QString shownText;
    server::TForm2& dialog = programs.server.Form2;
    programs.server.WithDialog([&] { programs.server.Form1.N2->trigger(); },
                               [&] {
                                   dialog.Edit1->setText(typed);
                                   InspectNextMessageBox(&format, &shownText);
                                   dialog.Button1->click();
                               });
    QCOMPARE(shownText, QStringLiteral("'%1' is not a valid integer value.").arg(typed));
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(tst_HostileText)
#include "tst_hostiletext.moc"
