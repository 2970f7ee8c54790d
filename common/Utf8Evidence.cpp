/*
 * Walks a peer's bytes character by character, skipping ASCII bytes and measuring the rest with
 * CodeSet's UTF-8 forms, and turns what it finds into a verdict.
 */
#include "Utf8Evidence.h"

#include "CodeSet.h"

namespace common {

Utf8Evidence WeighUtf8(QByteArrayView bytes) {
    static const CharacterForms& forms = *CodeSet::Named("UTF-8")->Forms();
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    bool longCharacter = false;
    qsizetype at = 0;
    while (at < size) {
        if (in[at] < 0x80) {
            ++at;
            continue;
        }
        const CharacterForms::Unit unit = forms.At(in + at, size - at);
        if (unit.kind == CharacterForms::Kind::Broken)
            return {Utf8Evidence::Verdict::NotUtf8, at};
        // A cut character ends the scan without a verdict against UTF-8; `at` then points at its
        // first byte, so those bytes can be weighed again once more arrive.
        if (unit.kind == CharacterForms::Kind::Cut)
            break;
        longCharacter = longCharacter || unit.length >= 3;
        at += unit.length;
    }
    if (longCharacter)
        return {Utf8Evidence::Verdict::Utf8, at};
    return {Utf8Evidence::Verdict::None, at};
}

} // namespace common
