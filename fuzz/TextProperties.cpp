#include "TextProperties.h"

#include "CLibraryText.h"
#include "Exception.h"
#include "OutgoingLine.h"
#include "StrToInt.h"
#include "TextRules.h"
#include "WireText.h"

#include <QList>
#include <QRegularExpression>
#include <initializer_list>
#include <optional>
#include <utility>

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

// An input [selector][count of cuts][cut lengths...][body], read apart.
struct CutInput {
    QByteArray codeSet;
    QList<int> lengths;
    QByteArray body;
};

// The parts of an input, with its code set in force; nothing when the input is too short to hold
// them.
std::optional<CutInput> ReadCutInput(const QByteArray& input) {
    if (input.size() < 2)
        return std::nullopt;
    const int cuts = static_cast<unsigned char>(input[1]) % 16;
    if (input.size() < 2 + cuts)
        return std::nullopt;
    CutInput parts{CodeSetFor(static_cast<unsigned char>(input[0])), {}, input.mid(2 + cuts)};
    for (int i = 0; i < cuts; ++i)
        parts.lengths.append(static_cast<unsigned char>(input[2 + i]));
    common::WireText::SetCodecName(parts.codeSet);
    return parts;
}

// Decodes the bytes whole and in the pieces; the whole text, or what went wrong.
std::pair<QString, QString> DecodeBothWays(const QByteArray& bytes, const QList<int>& lengths) {
    const QString whole = DecodeInPieces({bytes});
    if (DecodeInPieces(Pieces(bytes, lengths)) != whole)
        return {whole, QStringLiteral("%1 in pieces differs from whole: %2")
                           .arg(common::WireText::CodecName(), Hex(bytes))};
    return {whole, {}};
}

// The ranges that code point picks draw from: every script the code sets hold, the characters
// where the C library and the toolkit differ, and some no code set holds.
constexpr std::pair<char32_t, char32_t> kPickRanges[] = {
    {0x0000, 0x007F}, {0x0080, 0x04FF},   {0x2000, 0x33FF},   {0x3400, 0x9FFF}, {0x9FB4, 0x9FBB},
    {0xAC00, 0xD7A3}, {0xE000, 0xF8FF},   {0xE78D, 0xE864},   {0xF900, 0xFFFF}, {0xFE10, 0xFE19},
    {0xFF01, 0xFFE5}, {0x20000, 0x2FA1F}, {0x20087, 0x241FE},
};

QByteArray Bytes(std::initializer_list<char> bytes) {
    return QByteArray(bytes.begin(), qsizetype(bytes.size()));
}

// Bytes in one of the code sets' shapes, from a pick: two bytes; EUC's SS2 or SS3 and two more;
// a GB18030 four-byte code; an EUC-TW plane's code.
QByteArray ShapedBytes(const QByteArray& pick) {
    const auto byte = [&pick](int at) { return static_cast<unsigned char>(pick[at]); };
    const char lead = char(byte(1) | 0x80);
    switch (byte(0) / 2 % 4) {
    case 0:
        return Bytes({lead, pick[2]});
    case 1:
        return Bytes({char(0x8E + byte(1) % 2), pick[2], pick[3]});
    case 2:
        return Bytes({lead, char('0' + byte(2) % 10), char(byte(3) | 0x80), char('0' + byte(0) / 8 % 10)});
    default:
        return Bytes({'\x8E', char(0xA1 + byte(1) % 16), pick[2], pick[3]});
    }
}

// The bytes of one pick: a code point that the C library writes, or bytes that it reads as one
// character; empty for neither.
QByteArray PickedBytes(const QByteArray& codeSet, const QByteArray& pick) {
    const auto byte = [&pick](int at) { return static_cast<unsigned char>(pick[at]); };
    if (byte(0) % 2 == 0) {
        const auto& [low, high] = kPickRanges[byte(0) / 2 % std::size(kPickRanges)];
        const char32_t value = char32_t(byte(1)) << 16 | char32_t(byte(2)) << 8 | byte(3);
        return CLibraryBytes(codeSet, low + value % (high - low + 1));
    }
    const QByteArray bytes = ShapedBytes(pick);
    return CLibraryCharacter(codeSet, bytes).isEmpty() ? QByteArray() : bytes;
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
    return CheckedCodeSets()[selector % CheckedCodeSets().size()];
}

QString CheckSplitDecoding(const QByteArray& input) {
    const std::optional<CutInput> parts = ReadCutInput(input);
    if (!parts)
        return {};
    const auto& [codeSet, lengths, payload] = *parts;
    const auto [whole, violation] = DecodeBothWays(payload, lengths);
    if (!violation.isEmpty())
        return violation;
    if (whole != CLibraryText(codeSet, payload))
        return QStringLiteral("%1 differs from the C library's reading: %2").arg(codeSet, Hex(payload));
    return {};
}

QString CheckValidText(const QByteArray& input) {
    const std::optional<CutInput> parts = ReadCutInput(input);
    if (!parts)
        return {};
    const auto& [codeSet, lengths, picks] = *parts;
    QByteArray bytes;
    QString characters;
    QByteArray written;
    for (qsizetype at = 0; at + 4 <= picks.size(); at += 4) {
        const QByteArray picked = PickedBytes(codeSet, picks.mid(at, 4));
        if (picked.isEmpty())
            continue;
        const QString character = CLibraryCharacter(codeSet, picked);
        bytes += picked;
        characters += character;
        written += CLibraryBytes(codeSet, character.toUcs4().value(0));
    }
    const auto [whole, violation] = DecodeBothWays(bytes, lengths);
    if (!violation.isEmpty())
        return violation;
    if (whole != characters)
        return QStringLiteral("%1 text did not read back as its characters: %2").arg(codeSet, Hex(bytes));
    if (common::WireText::Encode(whole) != written)
        return QStringLiteral("%1 characters written otherwise than by the C library: %2 instead of %3")
            .arg(codeSet, Hex(common::WireText::Encode(whole)), Hex(written));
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

    const QString line = common::LastLine(text);
    if (line != WholeLastLine(text))
        return QStringLiteral("not the last line");
    common::OutgoingLine outgoing(line);
    const QByteArray bytes = outgoing.BytesIn(common::WireText::CodecName());
    const QString got = outgoing.Sent();
    if (bytes != common::WireText::Encode(got))
        return QStringLiteral("the bytes sent are not the cut line's");
    return CheckCut(line, got);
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
