#include "CodeSetEvidence.h"

#include "CodeSet.h"

namespace common {

namespace {

struct Utf8Reading {
    bool broken = false;
    bool longCharacter = false;
    // Where a character that the bytes end in the middle of begins.
    qsizetype complete = 0;
};

// The bytes read as UTF-8, unit by unit as the decoder reads them.
Utf8Reading ReadUtf8(const unsigned char* bytes, qsizetype size) {
    static const CharacterForms& forms = *CodeSet::Named("UTF-8")->Forms();
    Utf8Reading reading;
    qsizetype at = 0;
    while (at < size) {
        if (bytes[at] < 0x80) {
            at += CharacterForms::AsciiLength(bytes + at, size - at);
            continue;
        }
        const CharacterForms::Unit unit = forms.At(bytes + at, size - at);
        if (unit.kind == CharacterForms::Kind::Cut)
            break;
        reading.broken = reading.broken || unit.kind == CharacterForms::Kind::Broken;
        reading.longCharacter =
            reading.longCharacter || (unit.kind == CharacterForms::Kind::Whole && unit.length >= 3);
        at += unit.length;
    }
    reading.complete = at;
    return reading;
}

// Whether the bytes are characters of the forms throughout, up to a cut at the end.
bool IsWholeText(const CharacterForms& forms, const unsigned char* bytes, qsizetype size) {
    qsizetype at = 0;
    while (at < size) {
        const CharacterForms::Unit unit = forms.At(bytes + at, size - at);
        if (unit.kind == CharacterForms::Kind::Broken)
            return false;
        if (unit.kind == CharacterForms::Kind::Cut)
            return true;
        at += unit.length;
    }
    return true;
}

} // namespace

CodeSetEvidence WeighCodeSet(QByteArrayView bytes, const CodeSet& national) {
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const Utf8Reading utf8 = ReadUtf8(in, bytes.size());
    if (!utf8.broken)
        return {utf8.longCharacter ? CodeSetEvidence::Verdict::Utf8 : CodeSetEvidence::Verdict::None,
                utf8.complete};
    if (IsWholeText(*national.Forms(), in, bytes.size()))
        return {CodeSetEvidence::Verdict::National, bytes.size()};
    // Text in neither: a character start at the end is no sign either, and waits for nothing.
    return {CodeSetEvidence::Verdict::None, bytes.size()};
}

} // namespace common
