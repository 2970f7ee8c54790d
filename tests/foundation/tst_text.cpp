// The text rules: which line a send takes, and how bytes on the wire become text and back.

#include "EventLog.h"
#include "LineExchange.h"
#include "PosixPeer.h"
#include "TApplication.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"
#include "TextRules.h"
#include "WireText.h"

#include <QTest>
#include <memory>

using platform::TCustomWinSocket;
using testsupport::PosixPeer;

namespace {

QString Repeated(const QString& piece, int count) {
    return piece.repeated(count);
}

// One character outside ASCII: two bytes in GB2312 and GB18030 (BA BA, as
// codeSetOverrideReturnsToTheLocale shows), three in UTF-8.
const QString kHan = QStringLiteral("汉");
// A character beyond U+FFFF, so two QChars but a single character; it takes four bytes in both
// UTF-8 and GB18030.
const QString kSmile = QString::fromUcs4(U"\U0001F600");

} // namespace

// The code set set through WireText::SetCodecName is shared by the whole process; each row sets
// its own, and cleanup hands it back to the locale.
class tst_Text : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void lastLine_data();
    void lastLine();
    void receivedBytesShowAs_data();
    void receivedBytesShowAs();
    void sentLineIsEncodedInTheCodeSet_data();
    void sentLineIsEncodedInTheCodeSet();
    void codeSetOverrideReturnsToTheLocale();
    void lineEndedAt_data();
    void lineEndedAt();

private:
    PosixPeer ConnectAccepted();

    std::unique_ptr<foundationtest::EventLog> log_;
    std::unique_ptr<platform::TServerSocket> server_;
    std::shared_ptr<TCustomWinSocket> connection_;
    // One entry for each OnClientRead call, in the order the server read them.
    QStringList texts_;
};

void tst_Text::initTestCase() {
    platform::TApplication::Configure(QStringLiteral("server"));
}

// An empty name drops the override, so the next row starts from the locale's code set, as
// codeSetOverrideReturnsToTheLocale checks.
void tst_Text::cleanup() {
    connection_.reset();
    server_.reset();
    log_.reset();
    texts_.clear();
    common::WireText::SetCodecName({});
}

PosixPeer tst_Text::ConnectAccepted() {
    log_ = std::make_unique<foundationtest::EventLog>();
    server_ = std::make_unique<platform::TServerSocket>();
    // Set before SetActive, so text arriving on the first connection is already read into texts_.
    server_->OnClientRead = [this](TCustomWinSocket* socket) {
        texts_.append(common::ReadPendingText(socket));
    };
    server_->SetActive(true);
    PosixPeer peer = PosixPeer::Connect(std::uint16_t(server_->LocalPort()));
    // QTRY_COMPARE leaves with a plain return on failure, which does not compile in a function
    // that returns PosixPeer, so it runs inside a lambda.
    [&] { QTRY_COMPARE(server_->ActiveConnections(), 1); }();
    // Only one connection is open at this point, so the front is the one the peer made.
    connection_ = server_->Connections().front();
    return peer;
}

void tst_Text::lastLine_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    const QString longWords = Repeated(QStringLiteral("word "), 60);
    QTest::newRow("empty box") << QByteArray("UTF-8") << QString() << QString();
    QTest::newRow("one line") << QByteArray("UTF-8") << QStringLiteral("hello") << QStringLiteral("hello");
    QTest::newRow("last of several") << QByteArray("UTF-8") << QStringLiteral("one\ntwo\nthree")
                                     << QStringLiteral("three");
    QTest::newRow("final line break skipped")
        << QByteArray("UTF-8") << QStringLiteral("one\nhello\n") << QStringLiteral("hello");
    // Of "hello\n\n" only the final break is skipped, which leaves the empty line between the two
    // breaks as the last line.
    QTest::newRow("only one empty line skipped")
        << QByteArray("UTF-8") << QStringLiteral("hello\n\n") << QString();
    QTest::newRow("a lone line break") << QByteArray("UTF-8") << QStringLiteral("\n") << QString();
    QTest::newRow("blank line kept") << QByteArray("UTF-8") << QStringLiteral("a\n  \n")
                                     << QStringLiteral("  ");
    QTest::newRow("carriage return not taken")
        << QByteArray("UTF-8") << QStringLiteral("one\r\ntwo\r\n") << QStringLiteral("two");
    // Sixty five-letter words give 300 characters, well under the bound, so the paragraph comes
    // back whole.
    QTest::newRow("long paragraph taken whole, not its wrapped tail")
        << QByteArray("UTF-8") << QStringLiteral("first\n") + longWords << longWords;
    QTest::newRow("4096 ASCII bytes kept")
        << QByteArray("UTF-8") << QString(4096, u'a') << QString(4096, u'a');
    QTest::newRow("4097 ASCII bytes cut to 4096")
        << QByteArray("UTF-8") << QString(4097, u'a') << QString(4096, u'a');
    // The 5000 earlier bytes do not count toward the bound; only the line taken is measured.
    QTest::newRow("cut from the last line only")
        << QByteArray("UTF-8") << QString(5000, u'x') + QStringLiteral("\nshort") << QStringLiteral("short");
    // 1 + 1366 × 3 = 4099 bytes; dropping one character leaves 1 + 4095 = 4096, exactly the bound.
    QTest::newRow("UTF-8 three-byte characters fill 4096 exactly")
        << QByteArray("UTF-8") << QStringLiteral("a") + Repeated(kHan, 1366)
        << QStringLiteral("a") + Repeated(kHan, 1365);
    // 2 + 1365 × 3 = 4097 is still one byte over, so a second character goes: 2 + 1364 × 3 = 4094.
    QTest::newRow("UTF-8 cut before a character that would cross 4096")
        << QByteArray("UTF-8") << QStringLiteral("aa") + Repeated(kHan, 1366)
        << QStringLiteral("aa") + Repeated(kHan, 1364);
    // 2 + 1024 × 4 = 4098; a whole character goes, leaving 4094 bytes, never a partial one at
    // 4096.
    QTest::newRow("UTF-8 four-byte character never split")
        << QByteArray("UTF-8") << QStringLiteral("ab") + Repeated(kSmile, 1024)
        << QStringLiteral("ab") + Repeated(kSmile, 1023);
    // 1 + 2048 × 2 = 4097 bytes in GB18030; one character less gives 4095.
    QTest::newRow("GB18030 two-byte characters")
        << QByteArray("GB18030") << QStringLiteral("a") + Repeated(kHan, 2048)
        << QStringLiteral("a") + Repeated(kHan, 2047);
    // 2 + 1024 × 4 = 4098, cut back to 4094 bytes, as in UTF-8.
    QTest::newRow("GB18030 four-byte character never split")
        << QByteArray("GB18030") << QStringLiteral("ab") + Repeated(kSmile, 1024)
        << QStringLiteral("ab") + Repeated(kSmile, 1023);
    // 2048 × 2 = 4096 bytes sits exactly on the bound and is kept.
    QTest::newRow("GB18030 line within the bound kept")
        << QByteArray("GB18030") << Repeated(kHan, 2048) << Repeated(kHan, 2048);
}

void tst_Text::lastLine() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    QFETCH(QString, line);
    common::WireText::SetCodecName(codec);

    const QString taken = common::LastLine(text);

    QCOMPARE(taken, line);
    // Whatever the row expects, the taken line must encode to at most kMaxLineBytes in the row's
    // code set.
    QVERIFY(common::WireText::Encode(taken).size() <= common::kMaxLineBytes);
}

void tst_Text::receivedBytesShowAs_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("texts");

    // The lead byte E6 left at the end of the first read is held back; the first text is only "a",
    // and the second read completes 汉.
    QTest::newRow("UTF-8 character split over two reads")
        << QByteArray("UTF-8") << QByteArrayList{"a\xe6", "\xb1\x89\xe5\xad\x97"} << QStringList{"a", "汉字"};
    QTest::newRow("GB2312 character split over two reads")
        << QByteArray("GB2312") << QByteArrayList{"a\xba", "\xba\xd7\xd6"} << QStringList{"a", "汉字"};
    QTest::newRow("GB2312 whole text")
        << QByteArray("GB2312") << QByteArrayList{"\xca\xd5\xb5\xbd"} << QStringList{"收到"};
    // A bad byte becomes one U+FFFD and the bytes around it are still read.
    QTest::newRow("UTF-8 invalid byte") << QByteArray("UTF-8")
                                        << QByteArrayList{"a\xff"
                                                          "b"}
                                        << QStringList{QStringLiteral("a\uFFFDb")};
    QTest::newRow("GB18030 invalid byte") << QByteArray("GB18030")
                                          << QByteArrayList{"a\xff"
                                                            "b"}
                                          << QStringList{QStringLiteral("a\uFFFDb")};
    // Three bytes give three characters; the NUL ends nothing.
    QTest::newRow("NUL byte does not cut the text")
        << QByteArray("UTF-8") << QByteArrayList{QByteArray("a\0b", 3)}
        << QStringList{QStringView(u"a\0b", 3).toString()};
    QTest::newRow("leading byte-order mark kept")
        << QByteArray("UTF-8") << QByteArrayList{"\xef\xbb\xbfhi"} << QStringList{QStringLiteral("\uFEFFhi")};
}

// Each entry of reads arrives on its own and is read before the next is sent.
void tst_Text::receivedBytesShowAs() {
    QFETCH(QByteArray, codec);
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, texts);
    common::WireText::SetCodecName(codec);
    PosixPeer peer = ConnectAccepted();

    for (qsizetype i = 0; i < reads.size(); ++i) {
        QVERIFY(peer.Send(reads[i]));
        // Waiting for each read's text before the next send keeps the sends from reaching the
        // server as one read, so each entry of reads yields one entry of texts_.
        QTRY_COMPARE(texts_.size(), i + 1);
    }

    QCOMPARE(texts_, texts);
}

void tst_Text::sentLineIsEncodedInTheCodeSet_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QStringLiteral("汉字")
                           << QByteArray("\xe6\xb1\x89\xe5\xad\x97");
    QTest::newRow("GB2312") << QByteArray("GB2312") << QStringLiteral("汉字")
                            << QByteArray("\xba\xba\xd7\xd6");
    QTest::newRow("GB18030 four-byte") << QByteArray("GB18030") << kSmile << QByteArray("\x94\x39\xfc\x36");
}

void tst_Text::sentLineIsEncodedInTheCodeSet() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, line);
    QFETCH(QByteArray, wire);
    common::WireText::SetCodecName(codec);
    PosixPeer peer = ConnectAccepted();

    // SendLine reports the bytes written, which is the encoded length: six for 汉字 in UTF-8, four
    // in GB2312.
    QCOMPARE(common::SendLine(connection_.get(), line), int(wire.size()));

    QCOMPARE(peer.ReceiveAtLeast(wire.size()), wire);
}

void tst_Text::codeSetOverrideReturnsToTheLocale() {
    // The locale's own code set, taken before any override, to compare with once the override is
    // dropped.
    const QByteArray locale = common::WireText::CodecName();
    common::WireText::SetCodecName("GB18030");
    QCOMPARE(common::WireText::CodecName(), QByteArray("GB18030"));
    // GB18030 encodes 汉 with the same two bytes as GB2312 does in sentLineIsEncodedInTheCodeSet.
    QCOMPARE(common::WireText::Encode(QStringLiteral("汉")), QByteArray("\xba\xba"));

    common::WireText::SetCodecName({});

    QCOMPARE(common::WireText::CodecName(), locale);
}

void tst_Text::lineEndedAt_data() {
    QTest::addColumn<QString>("text"); // a '|' stands for the cursor
    QTest::addColumn<QString>("line");
    QTest::newRow("empty box") << QStringLiteral("|") << QString();
    QTest::newRow("end of the text is the last-line rule")
        << QStringLiteral("one\ntwo\n|") << QStringLiteral("two");
    QTest::newRow("end of an earlier line") << QStringLiteral("one|\ntwo") << QStringLiteral("one");
    QTest::newRow("start of an earlier line") << QStringLiteral("one\n|two\nthree") << QStringLiteral("two");
    QTest::newRow("middle of the last line") << QStringLiteral("one\ntw|o") << QStringLiteral("two");
    QTest::newRow("start of the text") << QStringLiteral("|one\ntwo") << QStringLiteral("one");
    QTest::newRow("empty earlier line takes the line above")
        << QStringLiteral("one\n|\ntwo") << QStringLiteral("one");
    // On the second of two empty lines the line above is itself empty, so nothing is taken.
    QTest::newRow("second empty line takes nothing") << QStringLiteral("one\n\n|\ntwo") << QString();
    QTest::newRow("carriage return not taken") << QStringLiteral("one\r|\ntwo") << QStringLiteral("one");
    // The earlier line is cut to the bound just as the last line is: 5000 bytes become 4096.
    QTest::newRow("earlier line cut to 4096 bytes")
        << QString(5000, u'x') + QStringLiteral("|\ntwo") << QString(4096, u'x');
}

void tst_Text::lineEndedAt() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Fixed to UTF-8 so that one 'x' is one byte whatever the locale, which the 4096-byte row
    // relies on.
    common::WireText::SetCodecName("UTF-8");
    // The index of '|' becomes, once it is removed, the position of the character that followed
    // it; in "one|\ntwo" the cursor is 3, the line break.
    const qsizetype cursor = text.indexOf(u'|');
    text.remove(u'|');

    QCOMPARE(common::LineEndedAt(text, cursor), line);
}

QTEST_MAIN(tst_Text)
#include "tst_text.moc"
