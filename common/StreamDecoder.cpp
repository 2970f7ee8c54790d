#include "StreamDecoder.h"

#include "CodeSet.h"
#include "FreshPages.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace common {

namespace {

const CodeSet& KnownOrUtf8(const QByteArray& codeSet) {
    const CodeSet* known = CodeSet::Named(codeSet);
    return known != nullptr ? *known : *CodeSet::Named("UTF-8");
}

char16_t* Append(char16_t* out, ReadingTable::Reading reading) {
    *out++ = char16_t(reading & 0xFFFF);
    if ((reading >> 16) != 0)
        *out++ = char16_t(reading >> 16);
    return out;
}

// Four bytes, each into the low half of a 16-bit lane: 0x44332211 -> 0x0044003300220011.
std::uint64_t SpreadBytes(std::uint64_t four) {
    four = (four | (four << 16)) & 0x0000FFFF0000FFFFULL;
    return (four | (four << 8)) & 0x00FF00FF00FF00FFULL;
}

// Bytes that read as themselves, each to one UTF-16 unit, eight at a time where the units' byte
// order allows: the compiler copies byte by byte otherwise, and most received text is such bytes.
char16_t* Widen(const unsigned char* in, qsizetype count, char16_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; count >= 8; count -= 8, in += 8, out += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, in, sizeof eight);
            const std::uint64_t low = SpreadBytes(eight & 0xFFFFFFFFU);
            const std::uint64_t high = SpreadBytes(eight >> 32);
            std::memcpy(out, &low, sizeof low);
            std::memcpy(out + 4, &high, sizeof high);
        }
    }
    return std::copy(in, in + count, out);
}

} // namespace

StreamDecoder::StreamDecoder(const QByteArray& codeSet)
    : codeSet_(&KnownOrUtf8(codeSet)) {
    // Each read on its own, without the converter's state: that state loses bytes after a
    // character cut short. A byte-order mark at the start is text the peer sent.
    if (codeSet_->Forms() == nullptr)
        withoutForms_.emplace(codeSet_->Converter(),
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

QString StreamDecoder::Decode(const QByteArray& bytes) {
    if (withoutForms_)
        return withoutForms_->decode(bytes);
    return DecodeUnits(held_.isEmpty() ? bytes : held_ + bytes);
}

QString StreamDecoder::Finish() {
    if (held_.isEmpty())
        return {};
    // What is held is the start of one character, never more.
    held_.clear();
    return QString(QChar::ReplacementCharacter);
}

QString StreamDecoder::DecodeUnits(const QByteArray& bytes) {
    const CharacterForms& forms = *codeSet_->Forms();
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // No character reads as more UTF-16 units than it has bytes.
    QString text(size, Qt::Uninitialized);
    auto* const begin = reinterpret_cast<char16_t*>(text.data());
    platform::FreshPages::MakeWritable(begin, std::size_t(size) * sizeof(char16_t));
    char16_t* out = begin;
    qsizetype at = 0;
    while (at < size) {
        if (const qsizetype plain = PlainAsciiRun(in + at, size - at); plain > 0) {
            out = Widen(in + at, plain, out);
            at += plain;
            continue;
        }
        const CharacterForms::Unit unit = forms.At(in + at, size - at);
        if (unit.kind == CharacterForms::Kind::Cut)
            break;
        out = Append(out, codeSet_->Read(in + at, unit));
        at += unit.length;
    }
    held_ = bytes.mid(at);
    text.truncate(out - begin);
    return text;
}

// The count of bytes at the start that read as themselves, one character each.
qsizetype StreamDecoder::PlainAsciiRun(const unsigned char* bytes, qsizetype size) const {
    return codeSet_->AsciiIsPlain() ? CharacterForms::AsciiLength(bytes, size) : 0;
}

} // namespace common
