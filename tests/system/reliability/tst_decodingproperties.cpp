// The stream decoder in every code set, against the C library's iconv: the fuzz targets'
// properties over inputs drawn from fixed seeds (any cut of the bytes reads as one read does and
// as the C library reads them; valid text reads back as its characters and goes out in the C
// library's bytes), then every character of each code set one by one.
// By hand: LINECHAT_PROPERTY_SEED=<n> draws other inputs, LINECHAT_PROPERTY_ROUNDS=<n> more of them.
// Under LINECHAT_RELIABILITY_SCALE below 1 (the sanitized run) the characters are sampled.

#include "CLibraryText.h"
#include "LoadScale.h"
#include "StreamDecoder.h"
#include "TextProperties.h"
#include "WireText.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <functional>

namespace {

constexpr int kRounds = 600;
constexpr quint32 kSeed = 20240619;

int EnvironmentNumber(const char* name, int fallback) {
    bool valid = false;
    const int value = qEnvironmentVariableIntValue(name, &valid);
    return valid ? value : fallback;
}

// Bytes as a peer's hostile or broken text may hold them: ASCII, bytes that lead or continue
// characters somewhere, and the bytes decoders have tripped on (SUB, NUL, digits, SS2, SS3, 0x80,
// 0xFF).
QByteArray RandomBytes(QRandomGenerator& random, int count) {
    static const char kSpecial[] = {'\x1A', '\0',   '\n',   '0',    '9',   '\x8E',
                                    '\x8F', '\x80', '\xFF', '\xA1', '\xFE'};
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const quint32 kind = random.bounded(10);
        if (kind < 3)
            bytes += char(random.bounded(0x20, 0x7F));
        else if (kind < 8)
            bytes += char(random.bounded(0x80, 0x100));
        else
            bytes += kSpecial[random.bounded(int(sizeof kSpecial))];
    }
    return bytes;
}

// A fuzz target's input for the code set: its selector, random cuts (short ones, so that most
// characters are cut somewhere), then the body.
QByteArray Input(int codeSet, QRandomGenerator& random, const QByteArray& body) {
    QByteArray input(1, char(codeSet));
    const int cuts = random.bounded(16);
    input += char(cuts);
    for (int i = 0; i < cuts; ++i)
        input += char(random.bounded(0, 9));
    return input + body;
}

QByteArray RandomPicks(QRandomGenerator& random) {
    QByteArray picks(4 * random.bounded(1, 33), Qt::Uninitialized);
    for (char& byte : picks)
        byte = char(random.bounded(256));
    return picks;
}

using Check = std::function<QString(const QByteArray&)>;

// Runs the check over the rounds' inputs; the first violation with the input that shows it.
QString FirstViolation(const Check& check, int codeSet,
                       const std::function<QByteArray(QRandomGenerator&)>& body) {
    QRandomGenerator random(quint32(EnvironmentNumber("LINECHAT_PROPERTY_SEED", int(kSeed))) +
                            quint32(codeSet));
    const int rounds = EnvironmentNumber("LINECHAT_PROPERTY_ROUNDS", kRounds);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray input = Input(codeSet, random, body(random));
        if (const QString violation = check(input); !violation.isEmpty())
            return violation + QStringLiteral(" (input %1)").arg(QString::fromLatin1(input.toHex()));
    }
    return {};
}

void AddCodeSetRows() {
    QTest::addColumn<int>("codeSet");
    for (int codeSet = 0; codeSet < fuzzing::CheckedCodeSets().size(); ++codeSet)
        QTest::newRow(fuzzing::CheckedCodeSets()[codeSet].constData()) << codeSet;
}

// Every sequence of up to two bytes.
QList<QByteArray> ShortSequences() {
    QList<QByteArray> sequences;
    for (int first = 0; first < 0x100; ++first) {
        sequences.append(QByteArray(1, char(first)));
        for (int second = 0; first >= 0x80 && second < 0x100; ++second)
            sequences.append(QByteArray(1, char(first)) + char(second));
    }
    return sequences;
}

// The characters of the code set's forms longer than two bytes: all of EUC-JP's and EUC-TW's;
// GB18030's four-byte codes of the basic plane and of every tenth lead byte beyond (GBK and
// GB2312 read them as GB18030 does).
QList<QByteArray> LongCharacters(const QByteArray& codeSet) {
    QList<QByteArray> characters;
    const auto addEach = [&characters](const QByteArray& prefix, int low, int high, int lowAfter,
                                       int highAfter) {
        for (int third = low; third <= high; ++third) {
            for (int fourth = lowAfter; fourth <= highAfter; ++fourth)
                characters.append(prefix + char(third) + char(fourth));
        }
    };
    if (codeSet == "EUC-JP")
        addEach("\x8F", 0xA1, 0xFE, 0xA1, 0xFE);
    for (int plane = 0xA1; codeSet == "EUC-TW" && plane <= 0xB0; ++plane)
        addEach(QByteArray("\x8E") + char(plane), 0xA1, 0xFE, 0xA1, 0xFE);
    for (int lead = 0x81; codeSet == "GB18030" && lead <= 0xFE; lead += lead < 0x84 ? 1 : 10) {
        for (int digit = '0'; digit <= '9'; ++digit)
            addEach(QByteArray(1, char(lead)) + char(digit), 0x81, 0xFE, '0', '9');
    }
    return characters;
}

QString Shown(const QString& text) {
    QStringList units;
    for (const QChar unit : text)
        units.append(QStringLiteral("%1").arg(unit.unicode(), 4, 16, QChar(u'0')));
    return units.join(u' ');
}

} // namespace

class tst_DecodingProperties : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void randomBytesReadAsTheCLibraryReadsThem_data();
    void randomBytesReadAsTheCLibraryReadsThem();
    void validTextReadsBackAndGoesOutAsWritten_data();
    void validTextReadsBackAndGoesOutAsWritten();
    void everyCharacterAsTheCLibraryHasIt_data();
    void everyCharacterAsTheCLibraryHasIt();
};

void tst_DecodingProperties::cleanup() {
    common::WireText::SetCodecName({});
}

void tst_DecodingProperties::randomBytesReadAsTheCLibraryReadsThem_data() {
    AddCodeSetRows();
}

void tst_DecodingProperties::randomBytesReadAsTheCLibraryReadsThem() {
    QFETCH(int, codeSet);
    const QString violation =
        FirstViolation(fuzzing::CheckSplitDecoding, codeSet,
                       [](QRandomGenerator& random) { return RandomBytes(random, random.bounded(0, 48)); });
    QVERIFY2(violation.isEmpty(), qPrintable(violation));
}

void tst_DecodingProperties::validTextReadsBackAndGoesOutAsWritten_data() {
    AddCodeSetRows();
}

void tst_DecodingProperties::validTextReadsBackAndGoesOutAsWritten() {
    QFETCH(int, codeSet);
    const QString violation = FirstViolation(fuzzing::CheckValidText, codeSet, RandomPicks);
    QVERIFY2(violation.isEmpty(), qPrintable(violation));
}

void tst_DecodingProperties::everyCharacterAsTheCLibraryHasIt_data() {
    AddCodeSetRows();
}

// Each sequence of up to two bytes, and each character of the longer forms, as the whole of a
// connection's bytes: it reads as the C library reads it (a character, else U+FFFD for each unit
// that is none); a character the C library reads is written with the bytes it writes it with.
void tst_DecodingProperties::everyCharacterAsTheCLibraryHasIt() {
    QFETCH(int, codeSet);
    const QByteArray name = fuzzing::CheckedCodeSets()[codeSet];
    common::WireText::SetCodecName(name);
    int characters = 0;
    const QList<QByteArray> shortOnes = ShortSequences();
    const QList<QByteArray> longOnes = LongCharacters(name);
    const auto stride = qsizetype(std::max(1.0, std::round(1 / reliability::Scale())));
    for (qsizetype at = 0; at < shortOnes.size() + longOnes.size(); at += stride) {
        const bool isShort = at < shortOnes.size();
        const QByteArray& bytes = isShort ? shortOnes[at] : longOnes[at - shortOnes.size()];
        const QString character = fuzzing::CLibraryCharacter(name, bytes);
        // A long one is one whole unit of its form: the character, or one U+FFFD.
        const QString expected =
            isShort ? fuzzing::CLibraryText(name, bytes)
                    : (character.isEmpty() ? QString(QChar::ReplacementCharacter) : character);
        common::StreamDecoder decoder = common::WireText::NewDecoder();
        QString read = decoder.Decode(bytes);
        read += decoder.Finish();
        QVERIFY2(read == expected,
                 qPrintable(QStringLiteral("%1 read as %2, the C library reads %3")
                                .arg(QString::fromLatin1(bytes.toHex()), Shown(read), Shown(expected))));
        if (character.isEmpty())
            continue;
        ++characters;
        const QByteArray written = fuzzing::CLibraryBytes(name, character.toUcs4().front());
        const QByteArray ours = common::WireText::Encode(character);
        QVERIFY2(written.isEmpty() || ours == written,
                 qPrintable(QStringLiteral("%1 written as %2, the C library writes %3")
                                .arg(Shown(character), QString::fromLatin1(ours.toHex()),
                                     QString::fromLatin1(written.toHex()))));
    }
    qInfo("%s: %d characters checked", name.constData(), characters);
}

QTEST_GUILESS_MAIN(tst_DecodingProperties)
#include "tst_decodingproperties.moc"
