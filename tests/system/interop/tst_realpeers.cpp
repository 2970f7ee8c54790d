// Real peers that nobody here wrote, from Debian's packages (scripts/install-deps.sh installs
// them), against both programs' windows: telnet (typed lines end in CR LF; "send synch" sends
// urgent data), ncat (-C; --send-only of a binary file) and socat (a raw byte file; half-close with
// shut-down). Each row checks that every byte the peer put on the wire arrived, in order and in
// place, that no read logged an empty entry, that the window's own line reached the peer, and that
// the connection is released when the peer leaves or half-closes.
//
// The suite runs twice, each time with the rows of its locale: under C.UTF-8, and under
// zh_CN.GB2312, where code page 936 text from a Windows peer must show whole. Every expectation is
// literal: the column "shown" is the whole log as the user sees it (CR LF is one line break), given
// where each typed step is one read; "received" is the received text without line breaks, for rows
// where the system decides how the bytes split into reads, compared once the connection is closed. Bytes that
// stand for text are checked against iconv, and what the window sends is found on the wire in the locale's
// code set by iconv. No log ever shows a CR.

#include "ClientWindows.h"
#include "Iconv.h"
#include "Loopback.h"
#include "PosixPeer.h"
#include "RealPeer.h"
#include "ServerWindows.h"
#include "TApplication.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "TSpeedButton.h"

#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QTest>
#include <QTreeWidget>
#include <langinfo.h>

using testsupport::ClientWindows;
using testsupport::Iconv;
using testsupport::ServerWindows;

namespace {

constexpr int kWaitMs = 20000;
// socat waits this long for the other side's close after its own half-close: far longer than any
// wait here, so that a socat that ends proves the window closed the connection.
const QString kSocatLinger = QStringLiteral("60");

const QString kReceivedPrefix = QStringLiteral("收到信息：");
const QString kSentPrefix = QStringLiteral("发送信息：");

// What is typed into the peer, and the bytes that puts on the wire.
struct Step {
    QByteArray typed;
    QByteArray onWire;
};

// The received text a log holds, without the server's prefixes, its own sent entries and any line
// break or CR: what arrived and in which order, whatever the log makes of line ends.
QString ReceivedIn(const QString& log) {
    QStringList lines = log.split(u'\n');
    lines.removeIf([](const QString& line) { return line.startsWith(kSentPrefix); });
    return lines.join(QString()).remove(kReceivedPrefix).remove(u'\r');
}

// The code set of the locale this process runs under, as the C library names it.
QByteArray LocaleCodeSet() {
    return QByteArray(nl_langinfo(CODESET));
}

// Every byte value once: NUL, CR, LF, bytes invalid in every code set.
QByteArray EveryByte() {
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes;
}

// EveryByte() as UTF-8 reads it, without CR and LF: the bytes below 0x80 as they are; each byte
// from 0x80 up is one U+FFFD, since no byte that could continue a character follows a byte that
// starts one.
QString EveryByteAsUtf8() {
    QString text;
    for (int value = 0; value < 0x80; ++value)
        if (value != '\r' && value != '\n')
            text += QChar(value);
    return text + QString(0x80, QChar(0xFFFD));
}

// What the window sends as its reply, in the locale's code set by iconv.
const QString kReply = QStringLiteral("回复 reply");

// The placeholders {port} and {file} filled in.
QStringList Arguments(QStringList arguments, std::uint16_t port, const QString& file) {
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("{port}"), QString::number(port))
            .replace(QStringLiteral("{file}"), file);
    return arguments;
}

// Names with characters that code page 936 has and GB2312 lacks (镕, 喆, 堃), as a Windows peer
// sends them; initTestCase checks the bytes with iconv.
const QString kGbkShown = QStringLiteral("朱镕基 喆 堃");
const QByteArray kGbkText("\xd6\xec\xe9"
                          "F\xbb\xf9 \x86\xb4 \x88\xd2");
const QByteArray kRawBytes("raw \x01\x7f\x80\xfe\xff bytes", 15);

} // namespace

Q_DECLARE_METATYPE(Step)

class tst_RealPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serverWithRealClient_data();
    void serverWithRealClient();
    void clientWithRealServer_data();
    void clientWithRealServer();

private:
    void AddColumns();
    bool WriteFile(QTemporaryFile& file, const QByteArray& bytes);
    // Whether the rows of a code set are this run's.
    static bool RunsUnder(const char* codeSet) { return LocaleCodeSet() == codeSet; }
};

void tst_RealPeers::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
    QVERIFY2(RunsUnder("UTF-8") || RunsUnder("GB2312"),
             qPrintable("rows are written for C.UTF-8 and zh_CN.GB2312, not for " + LocaleCodeSet()));
    QCOMPARE(Iconv(kGbkShown, "CP936"), kGbkText);
    QVERIFY(Iconv(kGbkShown, "GB2312").isEmpty()); // what makes the rows worth having
}

void tst_RealPeers::AddColumns() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // {port}, {file} filled in
    QTest::addColumn<QByteArray>("file");       // what {file} holds
    QTest::addColumn<QList<Step>>("steps");     // each typed once the wire holds the one before
    QTest::addColumn<bool>("replies");          // the peer shows what the window sends
    QTest::addColumn<bool>("halfCloses");       // the peer only shuts down its sending side
    QTest::addColumn<QString>("shown");         // the whole log; empty: not decided here
    QTest::addColumn<QString>("received");      // without line breaks; empty: as "shown" has it
}

bool tst_RealPeers::WriteFile(QTemporaryFile& file, const QByteArray& bytes) {
    return file.open() && file.write(bytes) == bytes.size() && file.flush();
}

void tst_RealPeers::serverWithRealClient_data() {
    AddColumns();
    const QString telnet = QStringLiteral("telnet"), ncat = QStringLiteral("ncat"),
                  socat = QStringLiteral("socat");
    const QStringList telnetTo{QStringLiteral("127.0.0.1"), QStringLiteral("{port}")};
    const QString sent = kSentPrefix + kReply + u'\n';
    if (RunsUnder("GB2312")) {
        QTest::newRow("ncat: code page 936 text under a GB2312 locale")
            << ncat << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("{port}")} << QByteArray()
            << QList<Step>{{kGbkText, kGbkText}} << true << false
            << kReceivedPrefix + kGbkShown + u'\n' + sent << QString();
        return;
    }
    QTest::newRow("telnet: typed lines end in CR LF")
        << telnet << telnetTo << QByteArray()
        << QList<Step>{{"hello 你好\n", "hello 你好\r\n"}, {"second\n", "second\r\n"}} << true << false
        << QStringLiteral("收到信息：hello 你好\n\n收到信息：second\n\n") + sent << QString();
    // Where the urgent byte splits the reads is the system's. IAC (0xFF) and DM (0xF2) are no
    // UTF-8: each is one U+FFFD.
    QTest::newRow("telnet: send synch between lines")
        << telnet << telnetTo << QByteArray()
        << QList<Step>{{"before\n", "before\r\n"}, {"\x1dsend synch\n", "\xff\xf2"}, {"after\n", "after\r\n"}}
        << true << false << QString() << QStringLiteral("before\uFFFD\uFFFDafter");
    QTest::newRow("ncat -C: lines end in CR LF")
        << ncat << QStringList{QStringLiteral("-C"), QStringLiteral("127.0.0.1"), QStringLiteral("{port}")}
        << QByteArray() << QList<Step>{{"hello 你好\nsecond\n", "hello 你好\r\nsecond\r\n"}} << true << false
        << QStringLiteral("收到信息：hello 你好\nsecond\n\n") + sent << QString();
    QTest::newRow("ncat --send-only: a binary file")
        << ncat
        << QStringList{QStringLiteral("--send-only"), QStringLiteral("127.0.0.1"), QStringLiteral("{port}")}
        << QByteArray() << QList<Step>{{EveryByte(), EveryByte()}} << false << false
        << QString() // how many reads a file takes is the system's
        << EveryByteAsUtf8();
    QTest::newRow("socat: a raw byte file")
        << socat
        << QStringList{QStringLiteral("-u"), QStringLiteral("FILE:{file}"),
                       QStringLiteral("TCP:127.0.0.1:{port}")}
        << kRawBytes << QList<Step>{{QByteArray(), kRawBytes}} << false << false
        << kReceivedPrefix + QStringLiteral("raw \x01\x7f\uFFFD\uFFFD\uFFFD bytes\n") << QString();
    QTest::newRow("socat shut-down: half-close after the last words")
        << socat
        << QStringList{QStringLiteral("-t"), kSocatLinger, QStringLiteral("STDIO"),
                       QStringLiteral("TCP:127.0.0.1:{port},shut-down")}
        << QByteArray() << QList<Step>{{"last words", "last words"}} << true << true
        << kReceivedPrefix + QStringLiteral("last words\n") + sent << QString();
}

void tst_RealPeers::serverWithRealClient() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QList<Step>, steps);
    QFETCH(bool, replies);
    QFETCH(bool, halfCloses);
    QFETCH(QString, shown);
    QFETCH(QString, received);
    ServerWindows windows;
    server::TForm1& form = windows.Form1;
    const testsupport::BoxRecorder& boxes = windows.boxes;
    QVERIFY(form.StartListening(QStringLiteral("0")));
    // The connection, kept beyond its release: a peer that sends a file may be gone at once.
    std::shared_ptr<platform::TCustomWinSocket> connection;
    windows.OnEachAccept(
        [&](platform::TCustomWinSocket*) { connection = form.ServerSocket1->Connections().back(); });
    QTemporaryFile fileOnDisk;
    QVERIFY(WriteFile(fileOnDisk, file));
    RealPeer peer;
    QVERIFY2(peer.Start(program, Arguments(arguments, std::uint16_t(form.ServerSocket1->LocalPort()),
                                           fileOnDisk.fileName())),
             qPrintable(program + QStringLiteral(" did not start; scripts/install-deps.sh installs it")));
    QTRY_VERIFY_WITH_TIMEOUT(connection != nullptr, kWaitMs);

    std::uint64_t onWire = 0;
    for (const Step& step : steps) {
        peer.Type(step.typed);
        onWire += std::uint64_t(step.onWire.size());
        QTRY_COMPARE_WITH_TIMEOUT(connection->BytesReceived(), onWire, kWaitMs);
    }
    const QString log = form.Memo1->Text();
    QVERIFY2(!log.contains(kReceivedPrefix + u'\n'), qPrintable(log)); // no empty entry
    if (replies) {
        form.Memo2->setPlainText(kReply);
        form.SpeedButton1->click();
        QTRY_VERIFY_WITH_TIMEOUT(peer.Output().contains(Iconv(kReply, LocaleCodeSet())), kWaitMs);
    }

    peer.EndInput();
    QTRY_COMPARE_WITH_TIMEOUT(form.RootNode->childCount(), 0, kWaitMs); // released
    if (halfCloses)
        QVERIFY2(peer.WaitFinished(kWaitMs), "the peer half-closed: the window must close its side");
    QCOMPARE(connection->BytesReceived(), onWire); // nothing more came, nothing was lost
    // A character cut short by the end of the stream shows once the connection is closed.
    QCOMPARE(ReceivedIn(form.Memo1->Text()), received.isNull() ? ReceivedIn(shown) : received);
    QVERIFY2(!form.Memo1->Text().contains(u'\r'), qPrintable(form.Memo1->Text()));
    if (!shown.isNull())
        QCOMPARE(form.Memo1->Text(), shown);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.Texts().join(u'|')));
}

void tst_RealPeers::clientWithRealServer_data() {
    AddColumns();
    const QString ncat = QStringLiteral("ncat"), socat = QStringLiteral("socat");
    const QString listen = QStringLiteral("TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr");
    if (RunsUnder("GB2312")) {
        QTest::newRow("ncat -l: code page 936 text under a GB2312 locale")
            << ncat
            << QStringList{QStringLiteral("-l"), QStringLiteral("-v"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("{port}")}
            << QByteArray() << QList<Step>{{kGbkText, kGbkText}} << true << false << kGbkShown + u'\n'
            << QString();
        return;
    }
    QTest::newRow("ncat -l -C: lines end in CR LF")
        << ncat
        << QStringList{QStringLiteral("-l"), QStringLiteral("-v"), QStringLiteral("-C"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("{port}")}
        << QByteArray() << QList<Step>{{"服务器 hello\nsecond\n", "服务器 hello\r\nsecond\r\n"}} << true
        << false << QStringLiteral("服务器 hello\nsecond\n\n") << QString();
    QTest::newRow("socat listening: a raw byte file")
        << socat
        << QStringList{QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("-u"),
                       QStringLiteral("FILE:{file}"), listen}
        << kRawBytes << QList<Step>{{QByteArray(), kRawBytes}} << false << false
        << QStringLiteral("raw \x01\x7f\uFFFD\uFFFD\uFFFD bytes\n") << QString();
    QTest::newRow("socat listening, shut-down: half-close after the last words")
        << socat
        << QStringList{QStringLiteral("-d"), QStringLiteral("-d"),    QStringLiteral("-t"),
                       kSocatLinger,         QStringLiteral("STDIO"), listen + QStringLiteral(",shut-down")}
        << QByteArray() << QList<Step>{{"last words", "last words"}} << true << true
        << QStringLiteral("last words\n") << QString();
}

void tst_RealPeers::clientWithRealServer() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QList<Step>, steps);
    QFETCH(bool, replies);
    QFETCH(bool, halfCloses);
    QFETCH(QString, shown);
    QFETCH(QString, received);
    ClientWindows windows;
    client::TForm1& form = windows.Form1;
    const testsupport::BoxRecorder& boxes = windows.boxes;
    QTemporaryFile fileOnDisk;
    QVERIFY(WriteFile(fileOnDisk, file));
    const std::uint16_t port = testkit::FreePort();
    RealPeer peer;
    QVERIFY2(peer.Start(program, Arguments(arguments, port, fileOnDisk.fileName())),
             qPrintable(program + QStringLiteral(" did not start; scripts/install-deps.sh installs it")));
    QVERIFY2(peer.WaitListening(kWaitMs), peer.Errors().constData());
    form.StartConnecting(QStringLiteral("127.0.0.1"), QString::number(port));
    // A peer that sends a file may have left already; the connection object stays until the next.
    QTRY_VERIFY_WITH_TIMEOUT(form.ConnectionState() == client::TForm1::TConnectionState::Connected ||
                                 form.ConnectionState() == client::TForm1::TConnectionState::Disconnected,
                             kWaitMs);
    const platform::TCustomWinSocket* connection = form.ClientSocket1->Socket();

    std::uint64_t onWire = 0;
    for (const Step& step : steps) {
        peer.Type(step.typed);
        onWire += std::uint64_t(step.onWire.size());
        QTRY_COMPARE_WITH_TIMEOUT(connection->BytesReceived(), onWire, kWaitMs);
    }
    if (replies) {
        form.Memo2->setPlainText(kReply);
        form.SpeedButton3->click();
        QTRY_VERIFY_WITH_TIMEOUT(peer.Output().contains(Iconv(kReply, LocaleCodeSet())), kWaitMs);
    }

    peer.EndInput();
    QTRY_COMPARE_WITH_TIMEOUT(form.ConnectionState(), client::TForm1::TConnectionState::Disconnected,
                              kWaitMs);
    if (halfCloses)
        QVERIFY2(peer.WaitFinished(kWaitMs), "the peer half-closed: the window must close its side");
    QCOMPARE(ReceivedIn(form.Memo1->Text()), received.isNull() ? ReceivedIn(shown) : received);
    QVERIFY2(!form.Memo1->Text().contains(u'\r'), qPrintable(form.Memo1->Text()));
    if (!shown.isNull())
        QCOMPARE(form.Memo1->Text(), shown);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.Texts().join(u'|')));
}

QTEST_MAIN(tst_RealPeers)
#include "tst_realpeers.moc"
