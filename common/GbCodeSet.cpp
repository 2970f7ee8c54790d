#include "GbCodeSet.h"

#include <algorithm>
#include <cstring>

namespace common {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

unsigned char ByteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes[at]);
}

bool NamedIn(const QByteArray& codeSet, const QList<QByteArray>& names) {
    for (const QByteArray& name : names) {
        if (codeSet.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// GB2312 as the C library defines it reads two of its symbols as other characters than GB18030
// does (both look alike); a Windows peer in code page 936 sends the euro sign as one byte.
constexpr GbCodeSet::Difference kGb2312Differences[] = {
    {"\xA1\xA4", u'\u30FB', true}, // KATAKANA MIDDLE DOT; GB18030: MIDDLE DOT
    {"\xA1\xAA", u'\u2015', true}, // HORIZONTAL BAR; GB18030: EM DASH
    {"\x80", u'\u20AC', false},
};
// GBK, like code page 936, has the euro sign as one byte; GB18030 has no such byte.
constexpr GbCodeSet::Difference kGbkDifferences[] = {
    {"\x80", u'\u20AC', true},
};

} // namespace

std::optional<GbCodeSet> GbCodeSet::Named(const QByteArray& codeSet) {
    if (NamedIn(codeSet, {"GB18030"}))
        return GbCodeSet({});
    if (NamedIn(codeSet, {"GBK", "CP936"}))
        return GbCodeSet(kGbkDifferences);
    if (NamedIn(codeSet, {"GB2312", "EUC-CN"}))
        return GbCodeSet(kGb2312Differences);
    return std::nullopt;
}

qsizetype GbCodeSet::CharacterLength(const QByteArray& bytes, qsizetype at) {
    const qsizetype left = bytes.size() - at;
    if (!InRange(ByteAt(bytes, at), 0x81, 0xFE))
        return 1;
    if (left < 2)
        return 0;
    const unsigned char second = ByteAt(bytes, at + 1);
    if (InRange(second, 0x30, 0x39)) {
        if (left < 3)
            return 0;
        if (!InRange(ByteAt(bytes, at + 2), 0x81, 0xFE))
            return 1;
        if (left < 4)
            return 0;
        return InRange(ByteAt(bytes, at + 3), 0x30, 0x39) ? 4 : 1;
    }
    return (InRange(second, 0x40, 0xFE) && second != 0x7F) ? 2 : 1;
}

qsizetype GbCodeSet::CompletePrefix(const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = CharacterLength(bytes, at);
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

QList<GbCodeSet::Reading> GbCodeSet::ReadOtherwise(const QByteArray& bytes) const {
    QList<Reading> readings;
    if (differences_.empty())
        return readings;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The bytes end at a boundary, so no character is cut short here.
        const qsizetype length = std::max<qsizetype>(1, CharacterLength(bytes, at));
        if (const Difference* difference = DifferenceAt(bytes.constData() + at, length))
            readings.append({at, length, QChar(difference->character)});
        at += length;
    }
    return readings;
}

const GbCodeSet::Difference* GbCodeSet::DifferenceAt(const char* bytes, qsizetype length) const {
    for (const Difference& difference : differences_) {
        // The first byte decides at once for nearly every character.
        if (difference.bytes[0] == bytes[0] && qsizetype(std::strlen(difference.bytes)) == length &&
            std::memcmp(difference.bytes, bytes, std::size_t(length)) == 0)
            return &difference;
    }
    return nullptr;
}

QByteArray GbCodeSet::Writing(QChar character) const {
    for (const Difference& difference : differences_) {
        if (difference.written && difference.character == character.unicode())
            return QByteArray(difference.bytes);
    }
    return {};
}

} // namespace common
