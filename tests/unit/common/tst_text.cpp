// The text rules: which line a send takes, and how bytes on the wire become text and back.

#include "CoreProgram.h"
#include "FailureRecorder.h"
#include "Iconv.h"
#include "LineExchange.h"
#include "OutgoingLine.h"
#include "PosixPeer.h"
#include "TCustomWinSocket.h"
#include "TServerSocket.h"
#include "TextRules.h"
#include "WireText.h"

#include <QTest>
#include <memory>
#include <optional>

using platform::TCustomWinSocket;
using testsupport::IconvBytes;
using testsupport::IconvText;
using testsupport::PosixPeer;

namespace {

QString Repeated(const QString& piece, int count) {
    return piece.repeated(count);
}

const QString kHan = QStringLiteral("汉");
const QString kSmile = QString::fromUcs4(U"\U0001F600");

} // namespace

class tst_Text : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void lastLine_data();
    void lastLine();
    void receivedTextInEachCodeSet_data();
    void receivedTextInEachCodeSet();
    void peerTextSettlesTheCodeSet_data();
    void peerTextSettlesTheCodeSet();
    void sentLineIsEncodedInTheCodeSet_data();
    void sentLineIsEncodedInTheCodeSet();
    void codeSetOverrideReturnsToTheLocale();
    void lineEndedAt_data();
    void lineEndedAt();

private:
    PosixPeer ConnectAccepted();
    // Each read sent once the one before has been read.
    void SendReadByRead(PosixPeer& peer, const QByteArrayList& reads);

    std::unique_ptr<testsupport::FailureRecorder> failures_;
    std::unique_ptr<platform::TServerSocket> server_;
    std::shared_ptr<TCustomWinSocket> connection_;
    QStringList texts_;
    std::optional<QString> atClose_;
};

void tst_Text::initTestCase() {
    testsupport::StartAsProgram(QStringLiteral("server"));
}

void tst_Text::cleanup() {
    connection_.reset();
    server_.reset();
    failures_.reset();
    texts_.clear();
    atClose_.reset();
    common::WireText::SetCodecName({});
}

void tst_Text::SendReadByRead(PosixPeer& peer, const QByteArrayList& reads) {
    for (qsizetype i = 0; i < reads.size(); ++i) {
        QVERIFY(peer.Send(reads[i]));
        QTRY_COMPARE(texts_.size(), i + 1);
    }
}

PosixPeer tst_Text::ConnectAccepted() {
    failures_ = std::make_unique<testsupport::FailureRecorder>();
    server_ = std::make_unique<platform::TServerSocket>();
    server_->OnClientRead = [this](TCustomWinSocket* socket) {
        texts_.append(common::ReadPendingText(socket));
    };
    server_->OnClientDisconnect = [this](TCustomWinSocket* socket) {
        atClose_ = common::FinishReceivedText(socket);
    };
    server_->SetActive(true);
    PosixPeer peer = PosixPeer::Connect(std::uint16_t(server_->LocalPort()));
    [&] { QTRY_COMPARE(server_->ActiveConnections(), 1); }();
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
    QTest::newRow("only one empty line skipped")
        << QByteArray("UTF-8") << QStringLiteral("hello\n\n") << QString();
    QTest::newRow("a lone line break") << QByteArray("UTF-8") << QStringLiteral("\n") << QString();
    QTest::newRow("blank line kept") << QByteArray("UTF-8") << QStringLiteral("a\n  \n")
                                     << QStringLiteral("  ");
    QTest::newRow("carriage return not taken")
        << QByteArray("UTF-8") << QStringLiteral("one\r\ntwo\r\n") << QStringLiteral("two");
    QTest::newRow("long paragraph taken whole, not its wrapped tail")
        << QByteArray("UTF-8") << QStringLiteral("first\n") + longWords << longWords;
    QTest::newRow("4096 ASCII bytes kept")
        << QByteArray("UTF-8") << QString(4096, u'a') << QString(4096, u'a');
    QTest::newRow("4097 ASCII bytes cut to 4096")
        << QByteArray("UTF-8") << QString(4097, u'a') << QString(4096, u'a');
    QTest::newRow("cut from the last line only")
        << QByteArray("UTF-8") << QString(5000, u'x') + QStringLiteral("\nshort") << QStringLiteral("short");
    QTest::newRow("UTF-8 three-byte characters fill 4096 exactly")
        << QByteArray("UTF-8") << QStringLiteral("a") + Repeated(kHan, 1366)
        << QStringLiteral("a") + Repeated(kHan, 1365);
    QTest::newRow("UTF-8 cut before a character that would cross 4096")
        << QByteArray("UTF-8") << QStringLiteral("aa") + Repeated(kHan, 1366)
        << QStringLiteral("aa") + Repeated(kHan, 1364);
    QTest::newRow("UTF-8 four-byte character never split")
        << QByteArray("UTF-8") << QStringLiteral("ab") + Repeated(kSmile, 1024)
        << QStringLiteral("ab") + Repeated(kSmile, 1023);
    QTest::newRow("GB18030 two-byte characters")
        << QByteArray("GB18030") << QStringLiteral("a") + Repeated(kHan, 2048)
        << QStringLiteral("a") + Repeated(kHan, 2047);
    QTest::newRow("GB18030 four-byte character never split")
        << QByteArray("GB18030") << QStringLiteral("ab") + Repeated(kSmile, 1024)
        << QStringLiteral("ab") + Repeated(kSmile, 1023);
    QTest::newRow("GB18030 line within the bound kept")
        << QByteArray("GB18030") << Repeated(kHan, 2048) << Repeated(kHan, 2048);
    // A lone high surrogate is one character of its own, sent as the replacement character:
    // the character after it must not be counted with it.
    const QChar lone(0xD800);
    QTest::newRow("UTF-8 lone high surrogate at the cut")
        << QByteArray("UTF-8") << QString(4093, u'a') + lone + QStringLiteral("b")
        << QString(4093, u'a') + lone;
    QTest::newRow("GB18030 lone high surrogate at the cut")
        << QByteArray("GB18030") << QString(4092, u'a') + lone + QStringLiteral("b")
        << QString(4092, u'a') + lone;
    QTest::newRow("GB2312 locale, a character outside it costs its GB18030 bytes")
        << QByteArray("GB2312") << QStringLiteral("ab") + Repeated(kSmile, 1024)
        << QStringLiteral("ab") + Repeated(kSmile, 1023);
}

void tst_Text::lastLine() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    QFETCH(QString, line);
    common::WireText::SetCodecName(codec);
    common::OutgoingLine outgoing(common::LastLine(text));

    const QByteArray bytes = outgoing.BytesIn(codec);

    QCOMPARE(outgoing.Sent(), line);
    QCOMPARE(bytes, common::WireText::Encode(line));
    QVERIFY(bytes.size() <= common::kMaxLineBytes);
}

namespace {

// What a peer sends, the same bytes under each locale: the texts each read shows, and what the
// disconnect handler adds when the peer then closes.
struct Received {
    const char* name;
    QByteArrayList reads;
    QStringList texts;
    QString atClose;
};

void AddReceivedRows(const QByteArray& codec, const QList<Received>& rows) {
    for (const Received& row : rows) {
        QTest::addRow("%s locale: %s", codec.constData(), row.name)
            << codec << row.reads << row.texts << row.atClose;
    }
}

const QString kReplacement(QChar::ReplacementCharacter);

// 你好，世界 in GB2312; 朱镕基 喆 堃 as a code page 936 (GBK) peer sends it; a, U+20000, b with
// the character in GB18030's four-byte form.
const QByteArray kGb2312Text("\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7");
const QByteArray kGbkText("\xD6\xEC\xE9\x46\xBB\xF9 \x86\xB4 \x88\xD2");
const QByteArray kFourByte("a\x95\x32\x82\x36"
                           "b");
// 0xFF starts no character anywhere; 0xB0 starts one but a blank cannot end it.
const QByteArray kInvalidLeads("a\xFF"
                               "b\xB0 c");
const QString kInvalidLeadsShown = QStringLiteral("a\uFFFDb\uFFFD c");
const QString kFourByteShown = QStringLiteral("a") + QString::fromUcs4(U"\U00020000") + QStringLiteral("b");

// The rows every Chinese national code set shares: each is read as GB18030, as the C library
// reads it (the expected texts are iconv's).
QList<Received> GbRows() {
    return {
        {"GB2312 text", {kGb2312Text}, {"你好，世界"}, {}},
        {"GBK-only characters", {kGbkText}, {"朱镕基 喆 堃"}, {}},
        {"four-byte character", {kFourByte}, {kFourByteShown}, {}},
        {"invalid lead bytes", {kInvalidLeads}, {kInvalidLeadsShown}, {}},
        {"two-byte character cut across reads",
         {"a\xD6", "\xEC"
                   "b"},
         {"a", "朱b"},
         {}},
        {"four-byte character cut across reads",
         {"\x95\x32", "\x82\x36"},
         {"", QString::fromUcs4(U"\U00020000")},
         {}},
        {"two-byte character cut by the close", {"a\xD6"}, {"a"}, kReplacement},
        {"four-byte character cut by the close", {"a\x95\x32\x82"}, {"a"}, kReplacement},
        // The start of a four-byte character that the next byte cannot continue is one
        // replacement character; the byte after it is read on its own.
        {"broken four-byte start", {"\x81\x30\x81x"}, {QStringLiteral("\uFFFDx")}, {}},
        // Codes that the 2005 edition gave private-use characters: the C library reads the
        // characters those stood for.
        {"two-byte codes of the 2022 edition",
         {"\xFE\x51\xA6\xD9\xFE\x59"},
         {QString::fromUcs4(U"\U00020087\uFE10\u9FB4")},
         {}},
        // The 2005 edition's four-byte codes of two of them, which code page 54936 peers send.
        {"four-byte codes of the 2005 edition", {"\x84\x31\x82\x36\x82\x35\x90\x37"}, {"\uFE10\u9FB4"}, {}},
    };
}

} // namespace

void tst_Text::receivedTextInEachCodeSet_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("atClose");

    // Bytes that are no UTF-8 from a peer whose UTF-8 text (汉) has settled its connection in
    // UTF-8; before that, they would settle it in GB18030 (see peerTextSettlesTheCodeSet).
    const QByteArray han("\xe6\xb1\x89");
    AddReceivedRows(
        "UTF-8",
        {
            {"UTF-8 text", {"\xe6\xb1\x89\xe5\xad\x97"}, {"汉字"}, {}},
            // Never a byte as a Latin-1 or control character; C3 A3 is valid UTF-8. The
            // start of a character that the next byte cannot continue is one U+FFFD.
            {"GB2312 text after UTF-8 text",
             {han, kGb2312Text},
             {"汉", QStringLiteral("\uFFFD\uFFFD\u00E3\uFFFD\uFFFD\uFFFD\uFFFD")},
             kReplacement},
            {"character cut short by the next byte",
             {han, "\xE6\xB1x"},
             {"汉", QStringLiteral("\uFFFDx")},
             {}},
            {"four-byte character",
             {"a\xf0\xa0\x80\x80"},
             {QStringLiteral("a") + QString::fromUcs4(U"\U00020000")},
             {}},
            {"GB18030 four-byte character after UTF-8 text",
             {han, kFourByte},
             {"汉", QStringLiteral("a\uFFFD2\uFFFD6b")},
             {}},
            {"invalid lead bytes after UTF-8 text", {han, kInvalidLeads}, {"汉", kInvalidLeadsShown}, {}},
            {"character cut across reads", {"a\xe6", "\xb1\x89\xe5\xad\x97"}, {"a", "汉字"}, {}},
            {"character cut by the close", {"a\xe6\xb1"}, {"a"}, kReplacement},
            {"NUL bytes do not cut the text",
             {QByteArray("a\0b", 3)},
             {QStringView(u"a\0b", 3).toString()},
             {}},
            {"leading byte-order mark kept", {"\xef\xbb\xbfhi"}, {QStringLiteral("\uFEFFhi")}, {}},
        });
    // GB2312 as the C library defines it has its own reading of two symbols; code page 936
    // peers send the euro sign as 0x80.
    AddReceivedRows("GB2312",
                    GbRows() +
                        QList<Received>{
                            {"its own symbols", {"\xA1\xA4\xA1\xAA"}, {QStringLiteral("\u30FB\u2015")}, {}},
                            {"code page 936 euro sign", {"1\x80"}, {"1€"}, {}},
                        });
    AddReceivedRows(
        "GBK", GbRows() + QList<Received>{
                              {"GB18030 symbols", {"\xA1\xA4\xA1\xAA"}, {QStringLiteral("\u00B7\u2014")}, {}},
                              {"its euro sign", {"1\x80"}, {"1€"}, {}},
                          });
    AddReceivedRows(
        "GB18030", GbRows() + QList<Received>{
                                  {"its symbols", {"\xA1\xA4\xA1\xAA"}, {QStringLiteral("\u00B7\u2014")}, {}},
                                  {"0x80 is no character", {"1\x80"}, {QStringLiteral("1\uFFFD")}, {}},
                              });
    // The other multi-byte code sets, as the C library reads them (the expected texts are iconv's,
    // with U+FFFD where it stops). A SUB byte is a character like any other; it never ends or
    // joins a character.
    AddReceivedRows(
        "EUC-JP",
        {
            {"a byte that begins nothing, and a C1 control",
             {"a\xff"
              "b\x85"
              "c"},
             {QStringLiteral("a\uFFFDb\u0085c")},
             {}},
            {"SUB byte kept",
             {"a\x1a"
              "b"},
             {QStringLiteral("a\x1a"
                             "b")},
             {}},
            {"three-byte start cut short by the next read's byte",
             {"x\x8F\xA3", "q"},
             {"x", QStringLiteral("\uFFFDq")},
             {}},
            {"three-byte start cut short by SUB", {"x\x8F\xA3\x1Aq"}, {QStringLiteral("x\uFFFD\x1Aq")}, {}},
            {"three-byte character cut across reads",
             {"x\x8F\xB0", "\xA9y"},
             {"x", QStringLiteral("\u4E28y")},
             {}},
            {"symbols the C library reads otherwise",
             {"\xA1\xC1\xA1\xDD"},
             {QStringLiteral("\u301C\u2212")},
             {}},
            {"vendor row the C library does not read",
             {"\xAD\xA1"
              "a"},
             {QStringLiteral("\uFFFDa")},
             {}},
            {"character cut by the close", {"a\xa4"}, {"a"}, kReplacement},
        });
    AddReceivedRows(
        "BIG5",
        {
            {"0x80 as the C library reads it",
             {"a\x80"
              "b"},
             {QStringLiteral("a\u0080b")},
             {}},
            {"character start cut short by SUB", {"x\xA4\x1Aq"}, {QStringLiteral("x\uFFFD\x1Aq")}, {}},
            {"character cut across reads", {"\xA4", "\x40q"}, {"", "一q"}, {}},
            {"user-defined row kept together", {"\xFA\x40q"}, {QStringLiteral("\uFFFDq")}, {}},
        });
    // Big5's forms; its readings are the converter's.
    AddReceivedRows("BIG5-HKSCS", {{"character cut across reads", {"\xA4", "\x40q"}, {"", "一q"}, {}}});
    AddReceivedRows("EUC-KR",
                    {
                        {"character cut across reads", {"x\xA4", "\xA1y"}, {"x", "ㄱy"}, {}},
                        {"start cut short by an ASCII byte", {"\xA4q"}, {QStringLiteral("\uFFFDq")}, {}},
                        {"euro sign of KS X 1001:1998", {"\xA2\xE6"}, {"€"}, {}},
                    });
    AddReceivedRows("EUC-TW",
                    {
                        {"plane 2 character cut across reads", {"x\x8E\xA2", "\xA1\xA1y"}, {"x", "乂y"}, {}},
                        {"plane 1 in its long form", {"\x8E\xA1\xA1\xA1"}, {"\u3000"}, {}},
                        {"plane start cut short", {"\x8E\xA2\x41"}, {QStringLiteral("\uFFFDA")}, {}},
                    });
    AddReceivedRows("SHIFT_JIS",
                    {
                        {"JIS X 0201 yen sign and a character", {"\x5C\x82\xA0"}, {"¥あ"}, {}},
                        {"character cut across reads", {"\x82", "\xA0"}, {"", "あ"}, {}},
                        {"lead cut short by a blank", {"\x82 "}, {QStringLiteral("\uFFFD ")}, {}},
                    });
    // In a single-byte code set every byte is a character, C1 controls included.
    AddReceivedRows("ISO-8859-1",
                    {{"every byte its own character", {"\x85\xe9"}, {QStringLiteral("\u0085\u00e9")}, {}}});
}

// Each entry of reads arrives on its own and is read before the next is sent; then the peer
// closes the connection.
void tst_Text::receivedTextInEachCodeSet() {
    QFETCH(QByteArray, codec);
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, texts);
    QFETCH(QString, atClose);
    common::WireText::SetCodecName(codec);
    PosixPeer peer = ConnectAccepted();

    SendReadByRead(peer, reads);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(texts_, texts);

    peer.Close();
    QTRY_VERIFY(atClose_.has_value());
    QCOMPARE(*atClose_, atClose);
}

void tst_Text::peerTextSettlesTheCodeSet_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("atClose");
    QTest::addColumn<QByteArray>("codeSet");
    QTest::addColumn<bool>("settled");

    // Every peer's bytes and every expected reading of bytes that are not the locale's come from
    // the C library's iconv.
    const auto cp936 = [](const QString& text) { return IconvBytes("CP936", text); };
    const auto utf8 = [](const QString& text) { return IconvBytes("UTF-8", text); };
    const QByteArray xiexie = cp936(QStringLiteral("谢谢"));
    const QByteArray zhong = utf8(QStringLiteral("中"));
    const QByteArray eAcute = utf8(QStringLiteral("é"));

    QTest::newRow("UTF-8 locale, UTF-8 peer")
        << QByteArray("UTF-8") << QByteArrayList{utf8("你好")} << QStringList{"你好"} << QString()
        << QByteArray("UTF-8") << true;
    QTest::newRow("UTF-8 locale, code page 936 peer")
        << QByteArray("UTF-8") << QByteArrayList{cp936("你好，世界")} << QStringList{"你好，世界"}
        << QString() << QByteArray("GB18030") << true;
    QTest::newRow("GB2312 locale, UTF-8 peer")
        << QByteArray("GB2312") << QByteArrayList{utf8("你好")} << QStringList{"你好"} << QString()
        << QByteArray("UTF-8") << true;
    QTest::newRow("GBK locale, code page 936 peer keeps the locale's own")
        << QByteArray("GBK") << QByteArrayList{cp936("朱镕基")} << QStringList{"朱镕基"} << QString()
        << QByteArray("GBK") << true;
    QTest::newRow("GB18030 locale, UTF-8 peer")
        << QByteArray("GB18030") << QByteArrayList{utf8("欢迎")} << QStringList{"欢迎"} << QString()
        << QByteArray("UTF-8") << true;
    QTest::newRow("ASCII tells nothing")
        << QByteArray("UTF-8") << QByteArrayList{"hello", cp936("你好")} << QStringList{"hello", "你好"}
        << QString() << QByteArray("GB18030") << true;
    // 谢谢 in code page 936 is D0 BB D0 BB, valid UTF-8 for "лл": two-byte characters, which
    // settle nothing; the text reads in the locale's code set meanwhile.
    QTest::newRow("UTF-8 locale, 谢谢 from code page 936 tells nothing")
        << QByteArray("UTF-8") << QByteArrayList{xiexie} << QStringList{IconvText("UTF-8", xiexie)}
        << QString() << QByteArray("UTF-8") << false;
    QTest::newRow("UTF-8 locale, 谢谢 then more from code page 936")
        << QByteArray("UTF-8") << QByteArrayList{xiexie, cp936("，收到")}
        << QStringList{IconvText("UTF-8", xiexie), "，收到"} << QString() << QByteArray("GB18030") << true;
    QTest::newRow("GBK locale, 谢谢 from code page 936 reads in the locale")
        << QByteArray("GBK") << QByteArrayList{xiexie} << QStringList{"谢谢"} << QString()
        << QByteArray("GBK") << false;
    QTest::newRow("GBK locale, a UTF-8 two-byte character, then a Chinese one")
        << QByteArray("GBK") << QByteArrayList{eAcute, zhong} << QStringList{IconvText("GBK", eAcute), "中"}
        << QString() << QByteArray("UTF-8") << true;
    // C1 AA CD A8: a lead that UTF-8 never uses (an overlong form), which lenient readers took
    // for UTF-8.
    QTest::newRow("联通 from code page 936 is no UTF-8")
        << QByteArray("UTF-8") << QByteArrayList{cp936("联通")} << QStringList{"联通"} << QString()
        << QByteArray("GB18030") << true;
    QTest::newRow("a UTF-8 character cut at the read's end waits for the rest")
        << QByteArray("GBK") << QByteArrayList{"ab" + zhong.left(2), zhong.mid(2) + "cd"}
        << QStringList{"ab", "中cd"} << QString() << QByteArray("UTF-8") << true;
    QTest::newRow("a cut start that the next read shows to be code page 936")
        << QByteArray("UTF-8") << QByteArrayList{"ab" + zhong.left(2), "A"}
        << QStringList{"ab", IconvText("GB18030", zhong.left(2)) + "A"} << QString() << QByteArray("GB18030")
        << true;
    QTest::newRow("the peer leaves inside an unsettled character")
        << QByteArray("UTF-8") << QByteArrayList{"ab" + zhong.left(2)} << QStringList{"ab"}
        << QString(QChar::ReplacementCharacter) << QByteArray("UTF-8") << false;
    const QByteArray zhongwen = utf8(QStringLiteral("中文")); // whole characters in GB18030 too
    QTest::newRow("the settled code set sticks")
        << QByteArray("UTF-8") << QByteArrayList{cp936("你好"), zhongwen}
        << QStringList{"你好", IconvText("GB18030", zhongwen)} << QString() << QByteArray("GB18030") << true;
    // A telnet command (IAC DM) is text in neither code set: no sign of one.
    QTest::newRow("bytes that are text in neither settle nothing")
        << QByteArray("UTF-8")
        << QByteArrayList{"before\xFF\xF2"
                          "after",
                          cp936("你好")}
        << QStringList{QStringLiteral("before\uFFFD\uFFFDafter"), "你好"} << QString()
        << QByteArray("GB18030") << true;
    // telnet's SYNCH: IAC DM at a read's end, the next line in the next read. F2 would start a
    // character of UTF-8 and of GB18030, but after a byte that is text in neither it is no sign.
    QTest::newRow("a telnet command at a read's end settles nothing")
        << QByteArray("UTF-8") << QByteArrayList{"before\xFF\xF2", "after"}
        << QStringList{QStringLiteral("before\uFFFD"), QStringLiteral("\uFFFDafter")} << QString()
        << QByteArray("UTF-8") << false;
    QTest::newRow("GBK locale, code page 936 euro sign")
        << QByteArray("GBK") << QByteArrayList{cp936("100€")} << QStringList{"100€"} << QString()
        << QByteArray("GBK") << true;
    // GB18030, which a UTF-8 locale settles on, has no 0x80.
    QTest::newRow("UTF-8 locale, code page 936 euro sign alone settles nothing")
        << QByteArray("UTF-8") << QByteArrayList{cp936("100€")} << QStringList{QStringLiteral("100\uFFFD")}
        << QString() << QByteArray("UTF-8") << false;
    QTest::newRow("a character start the locale held when UTF-8 settles shows")
        << QByteArray("GBK") << QByteArrayList{"\xFF\x81", zhong}
        << QStringList{QStringLiteral("\uFFFD"), QStringLiteral("\uFFFD中")} << QString()
        << QByteArray("UTF-8") << true;
    QTest::newRow("Big5 locale keeps its own")
        << QByteArray("BIG5") << QByteArrayList{IconvBytes("BIG5", "你好")} << QStringList{"你好"}
        << QString() << QByteArray("BIG5") << true;
}

// Each read arrives on its own; then a line goes to the peer, and the peer closes.
void tst_Text::peerTextSettlesTheCodeSet() {
    QFETCH(QByteArray, codec);
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, texts);
    QFETCH(QString, atClose);
    QFETCH(QByteArray, codeSet);
    QFETCH(bool, settled);
    common::WireText::SetCodecName(codec);
    PosixPeer peer = ConnectAccepted();

    SendReadByRead(peer, reads);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(texts_, texts);
    QCOMPARE(common::CodeSetOf(*connection_).name, codeSet);
    QCOMPARE(common::CodeSetOf(*connection_).settled, settled);

    const QString reply = QStringLiteral("你好，收到"); // in Big5 too
    const QByteArray wire = IconvBytes(codeSet.constData(), reply);
    QCOMPARE(common::SendLine(connection_.get(), reply), int(wire.size()));
    QCOMPARE(peer.ReceiveAtLeast(wire.size()), wire);

    peer.Close();
    QTRY_VERIFY(atClose_.has_value());
    QCOMPARE(*atClose_, atClose);
}

void tst_Text::sentLineIsEncodedInTheCodeSet_data() {
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("wire");

    const QString outsideGbk = QString::fromUcs4(U"\U00020000");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QStringLiteral("汉字")
                           << QByteArray("\xe6\xb1\x89\xe5\xad\x97");
    QTest::newRow("UTF-8 lone surrogate as the replacement character")
        << QByteArray("UTF-8") << QStringLiteral("a") + QChar(0xD800) << QByteArray("a\xef\xbf\xbd");
    QTest::newRow("GB2312") << QByteArray("GB2312") << QStringLiteral("汉字")
                            << QByteArray("\xba\xba\xd7\xd6");
    // Outside GB2312 a character goes in GB18030, never as a substitute (ICU's would be A1 A1).
    QTest::newRow("GB2312 locale, GBK-only characters")
        << QByteArray("GB2312") << QStringLiteral("朱镕基 喆 堃")
        << QByteArray("\xD6\xEC\xE9\x46\xBB\xF9 \x86\xB4 \x88\xD2");
    QTest::newRow("GB2312 locale, four-byte character")
        << QByteArray("GB2312") << outsideGbk << QByteArray("\x95\x32\x82\x36");
    // The C library's GB2312 writer drops a language tag without a word; it is kept here.
    QTest::newRow("GB2312 locale, language tag in GB18030")
        << QByteArray("GB2312") << QString::fromUcs4(U"a\U000E007Bb")
        << QByteArray("a\xD3\x36\xA2\x31"
                      "b");
    QTest::newRow("GB2312 locale, euro sign in GB18030")
        << QByteArray("GB2312") << QStringLiteral("€") << QByteArray("\xA2\xE3");
    QTest::newRow("GB2312 locale, its own symbols")
        << QByteArray("GB2312") << QStringLiteral("\u30FB\u2015") << QByteArray("\xA1\xA4\xA1\xAA");
    QTest::newRow("GB2312 locale, the GB18030 symbols they stand for")
        << QByteArray("GB2312") << QStringLiteral("\u00B7\u2014") << QByteArray("\xA1\xA4\xA1\xAA");
    // ICU's GB2312 writes a C1 control as one raw byte, which a GB18030 reader takes as a lead.
    QTest::newRow("GB2312 locale, C1 control") << QByteArray("GB2312") << QStringLiteral("\u0085a")
                                               << QByteArray("\x81\x30\x81\x35"
                                                             "a");
    QTest::newRow("GBK") << QByteArray("GBK") << QStringLiteral("朱镕基")
                         << QByteArray("\xD6\xEC\xE9\x46\xBB\xF9");
    QTest::newRow("GBK locale, its euro sign")
        << QByteArray("GBK") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("GBK locale, four-byte character")
        << QByteArray("GBK") << outsideGbk << QByteArray("\x95\x32\x82\x36");
    QTest::newRow("GB18030 four-byte") << QByteArray("GB18030") << kSmile << QByteArray("\x94\x39\xfc\x36");
    QTest::newRow("GB18030 euro sign")
        << QByteArray("GB18030") << QStringLiteral("€") << QByteArray("\xA2\xE3");
    // The 2022 edition's two-byte codes, as the C library writes them (ICU writes four bytes that
    // the C library or code page 936 cannot read).
    const QString gb2022 = QString::fromUcs4(U"\U00020087\uFE10\u9FB4");
    QTest::newRow("GB18030 characters of the 2022 edition's two-byte codes")
        << QByteArray("GB18030") << gb2022 << QByteArray("\xFE\x51\xA6\xD9\xFE\x59");
    QTest::newRow("GB2312 locale, characters of the 2022 edition's two-byte codes")
        << QByteArray("GB2312") << gb2022 << QByteArray("\xFE\x51\xA6\xD9\xFE\x59");
    // The private-use characters those codes had in the 2005 edition stay in its codes (Python's
    // GB18030 codec, which follows that edition, writes the same); the C library writes none.
    QTest::newRow("GB18030 private-use characters of the 2005 edition")
        << QByteArray("GB18030") << QStringLiteral("\uE816\uE78D") << QByteArray("\xFE\x51\xA6\xD9");
    QTest::newRow("EUC-JP wave dash and minus as the C library writes them")
        << QByteArray("EUC-JP") << QStringLiteral("\u301C\u2212") << QByteArray("\xA1\xC1\xA1\xDD");
    QTest::newRow("EUC-JP JIS X 0212 character in its own code")
        << QByteArray("EUC-JP") << QStringLiteral("\u4E28") << QByteArray("\x8F\xB0\xA9");
    QTest::newRow("Shift_JIS yen sign")
        << QByteArray("SHIFT_JIS") << QStringLiteral("¥") << QByteArray("\x5C");
    QTest::newRow("GB18030 lone surrogate as the replacement character")
        << QByteArray("GB18030") << QStringLiteral("a") + QChar(0xDC00) << QByteArray("a\x84\x31\xA4\x37");
}

void tst_Text::sentLineIsEncodedInTheCodeSet() {
    QFETCH(QByteArray, codec);
    QFETCH(QString, line);
    QFETCH(QByteArray, wire);
    common::WireText::SetCodecName(codec);
    PosixPeer peer = ConnectAccepted();

    QCOMPARE(common::SendLine(connection_.get(), line), int(wire.size()));

    QCOMPARE(peer.ReceiveAtLeast(wire.size()), wire);
}

void tst_Text::codeSetOverrideReturnsToTheLocale() {
    const QByteArray locale = common::WireText::CodecName();
    common::WireText::SetCodecName("GB18030");
    QCOMPARE(common::WireText::CodecName(), QByteArray("GB18030"));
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
    QTest::newRow("second empty line takes nothing") << QStringLiteral("one\n\n|\ntwo") << QString();
    QTest::newRow("carriage return not taken") << QStringLiteral("one\r|\ntwo") << QStringLiteral("one");
    // The wire cuts a long line, in the code set of each peer it goes to.
    QTest::newRow("earlier line taken whole")
        << QString(5000, u'x') + QStringLiteral("|\ntwo") << QString(5000, u'x');
}

void tst_Text::lineEndedAt() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    common::WireText::SetCodecName("UTF-8");
    const qsizetype cursor = text.indexOf(u'|');
    text.remove(u'|');

    QCOMPARE(common::LineEndedAt(text, cursor), line);
}

QTEST_GUILESS_MAIN(tst_Text)
#include "tst_text.moc"
