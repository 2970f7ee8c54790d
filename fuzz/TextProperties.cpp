#include "TextProperties.h"

#include "Exception.h"
#include "StrToInt.h"
#include "TextRules.h"
#include "WireText.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>

namespace fuzzing {

namespace {

QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.left(64).toHex(' '));
}

// Cuts the payload at the given lengths (a length past the end takes the rest).
QList<QByteArray> Pieces(const QByteArray& payload, const QList<int>& lengths) {
    QList<QByteArray> pieces;
    qsizetype offset = 0;
    for (const int length : lengths) {
        pieces.append(payload.mid(offset, length));
        offset = std::min(payload.size(), offset + length);
    }
    pieces.append(payload.mid(offset));
    return pieces;
}

// The whole text of a connection's bytes read in those pieces, to its close.
QString DecodeInPieces(const QList<QByteArray>& pieces) {
    common::StreamDecoder decoder = common::WireText::NewDecoder();
    QString text;
    for (const QByteArray& piece : pieces)
        text += decoder.Decode(piece);
    return text + decoder.Finish();
}

QString DecodeOnce(const char* converter, const QByteArray& bytes) {
    QStringDecoder decoder(converter,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Each byte 0x80 that starts a character, by the GB18030 decoder's own reading, replaced with
// GB18030's euro sign, as code page 936 reads it. Such a byte adds exactly one replacement
// character to what the bytes before it decode to; as the second byte of a character it does not.
// Either way a character ends with it, so the bytes since the last one are enough to look at.
QByteArray WithCodePage936Euro(const QByteArray& payload) {
    QByteArray bytes;
    qsizetype since = 0;
    for (qsizetype at = 0; at < payload.size(); ++at) {
        if (payload[at] != '\x80') {
            bytes += payload[at];
            continue;
        }
        const QByteArray before = payload.mid(since, at - since);
        QString alone = DecodeOnce("GB18030", before + '\n');
        alone.insert(alone.size() - 1, QChar::ReplacementCharacter);
        bytes +=
            DecodeOnce("GB18030", before + "\x80\n") == alone ? QByteArray("\xA2\xE3") : QByteArray("\x80");
        since = at + 1;
    }
    return bytes;
}

// The text of the bytes and a final line break in one stateless pass of the toolkit's decoder,
// read as the programs read the code set: GB2312 and GBK as GB18030 with their own few
// characters. The line break ends a character the bytes cut short.
QString OracleText(const QByteArray& codeSet, const QByteArray& payload) {
    if (codeSet == "UTF-8")
        return DecodeOnce("UTF-8", payload + '\n');
    const bool codePage936 = codeSet == "GBK" || codeSet == "GB2312";
    QString text = DecodeOnce("GB18030", (codePage936 ? WithCodePage936Euro(payload) : payload) + '\n');
    if (codeSet == "GB2312")
        text.replace(u'\u00B7', u'\u30FB').replace(u'\u2014', u'\u2015');
    return text;
}

// The decoder's text equals the oracle's; a character cut short by the close is one replacement
// character where the oracle, reading on into the line break, breaks its bytes up: each into a
// replacement character, a digit of GB18030's four-byte form as that digit.
QString CheckAgainstOracle(const QByteArray& payload, const QString& decoded) {
    const QByteArray codeSet = common::WireText::CodecName();
    QString oracle = OracleText(codeSet, payload);
    if (!oracle.endsWith(u'\n'))
        return QStringLiteral("%1 oracle lost the final line break: %2").arg(codeSet, Hex(payload));
    oracle.chop(1);
    if (decoded == oracle)
        return {};
    static const QRegularExpression brokenUp(QStringLiteral("^\uFFFD[\uFFFD0-9]{0,2}$"));
    const QString kept = decoded.chopped(decoded.endsWith(QChar::ReplacementCharacter) ? 1 : 0);
    if (kept.size() < decoded.size() && oracle.startsWith(kept) &&
        brokenUp.match(oracle.mid(kept.size())).hasMatch())
        return {};
    return QStringLiteral("%1 differs from one pass of the toolkit's decoder: %2").arg(codeSet, Hex(payload));
}

QString CheckUtf8RoundTrip(const QByteArray& payload, const QString& decoded) {
    QStringDecoder strict(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString valid = strict.decode(payload);
    if (strict.hasError())
        return {};
    if (common::WireText::Encode(decoded) != payload || decoded != valid)
        return QStringLiteral("valid UTF-8 did not come back unchanged: %1").arg(Hex(payload));
    return {};
}

// The line a send should take, found by splitting instead of searching backwards.
QString WholeLastLine(const QString& text) {
    QStringList lines = text.split(u'\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString line = lines.last();
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

qsizetype EncodedSize(const QString& text) {
    return common::WireText::Encode(text).size();
}

qsizetype NextCharacterLength(const QString& text, qsizetype at) {
    return (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) ? 2 : 1;
}

QString CheckCut(const QString& full, const QString& got) {
    if (!full.startsWith(got))
        return QStringLiteral("not a start of the last line");
    if (EncodedSize(got) > common::kMaxLineBytes)
        return QStringLiteral("longer than %1 bytes: %2").arg(common::kMaxLineBytes).arg(EncodedSize(got));
    if (got.size() == full.size())
        return {};
    const qsizetype next = NextCharacterLength(full, got.size());
    if (EncodedSize(full.left(got.size() + next)) <= common::kMaxLineBytes)
        return QStringLiteral("cut shorter than needed at %1 of %2 characters")
            .arg(got.size())
            .arg(full.size());
    if (!got.isEmpty() && got.back().isHighSurrogate() && full[got.size()].isLowSurrogate())
        return QStringLiteral("cut inside a surrogate pair");
    return {};
}

// Optional blanks, an optional sign and ASCII digits, within signed 32 bits.
std::optional<int> ReferenceInteger(const QString& text) {
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral(" *([+-]?)0*([0-9]+)")));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch() || match.capturedLength(2) > 10)
        return std::nullopt;
    const qint64 magnitude = match.captured(2).toLongLong();
    const qint64 value = match.captured(1) == u"-" ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

QByteArray CodeSetFor(unsigned char selector) {
    static const QByteArray codeSets[] = {"UTF-8", "GB18030", "GBK", "GB2312"};
    return codeSets[selector % std::size(codeSets)];
}

QString CheckSplitDecoding(const QByteArray& input) {
    if (input.size() < 2)
        return {};
    const int cuts = static_cast<unsigned char>(input[1]) % 16;
    if (input.size() < 2 + cuts)
        return {};
    QList<int> lengths;
    for (int i = 0; i < cuts; ++i)
        lengths.append(static_cast<unsigned char>(input[2 + i]));
    const QByteArray payload = input.mid(2 + cuts);

    common::WireText::SetCodecName(CodeSetFor(static_cast<unsigned char>(input[0])));
    const QString whole = DecodeInPieces({payload});
    const QString pieced = DecodeInPieces(Pieces(payload, lengths));
    if (pieced != whole)
        return QStringLiteral("%1 in pieces differs from whole: %2")
            .arg(common::WireText::CodecName(), Hex(payload));
    if (whole.count(QChar(u'\0')) != payload.count('\0'))
        return QStringLiteral("NUL bytes lost or invented: %1").arg(Hex(payload));
    if (whole.size() > payload.size())
        return QStringLiteral("more characters than bytes: %1").arg(Hex(payload));
    // An invalid byte never shows as the substitute control character.
    if (whole.count(QChar(u'\x1A')) != payload.count('\x1A'))
        return QStringLiteral("SUB characters lost or invented: %1").arg(Hex(payload));
    if (const QString violation = CheckAgainstOracle(payload, whole); !violation.isEmpty())
        return violation;
    if (common::WireText::CodecName() == "UTF-8")
        return CheckUtf8RoundTrip(payload, whole);
    return {};
}

QString CheckLastLine(const QByteArray& input) {
    if (input.size() < 2)
        return {};
    common::WireText::SetCodecName(CodeSetFor(static_cast<unsigned char>(input[0])));
    // Repeating the text reaches the byte limit with short inputs.
    const int repeats = 1 + static_cast<unsigned char>(input[1]) % 64;
    // The UTF-16 code units as they come, lone surrogates too: a text box can hold them.
    const qsizetype units = (input.size() - 2) / 2;
    QString raw(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        raw[i] = QChar(char16_t(static_cast<unsigned char>(input[2 + 2 * i]) |
                                static_cast<unsigned char>(input[3 + 2 * i]) << 8));
    const QString text = raw.repeated(repeats);

    const QString got = common::LastLine(text);
    if (got.contains(u'\n'))
        return QStringLiteral("the line holds a line break");
    return CheckCut(WholeLastLine(text), got);
}

QString CheckStrToInt(const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    const std::optional<int> expected = ReferenceInteger(text);
    try {
        const int value = platform::StrToInt(text);
        if (!expected)
            return QStringLiteral("accepted '%1' as %2").arg(text).arg(value);
        if (value != *expected)
            return QStringLiteral("'%1' gave %2 instead of %3").arg(text).arg(value).arg(*expected);
    } catch (const platform::EConvertError& failure) {
        if (expected)
            return QStringLiteral("rejected '%1'").arg(text);
        if (failure.Message() != QStringLiteral("'%1' is not a valid integer value").arg(text))
            return QStringLiteral("wrong failure text: %1").arg(failure.Message());
    } catch (...) {
        return QStringLiteral("'%1' raised something other than EConvertError").arg(text);
    }
    return {};
}

} // namespace fuzzing
