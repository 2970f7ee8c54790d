#include "StreamDecoder.h"

#include "CodeSet.h"

#include <algorithm>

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
    char16_t* out = begin;
    qsizetype at = 0;
    while (at < size) {
        if (const qsizetype plain = PlainAsciiRun(in + at, size - at); plain > 0) {
            out = std::copy(in + at, in + at + plain, out);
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
    if (!codeSet_->AsciiIsPlain())
        return 0;
    qsizetype length = 0;
    while (length < size && bytes[length] < 0x80)
        ++length;
    return length;
}

} // namespace common
