#pragma once

#include "CharacterForms.h"
#include "ReadingTable.h"

#include <QByteArray>
#include <QHash>
#include <QStringDecoder>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace common {

struct CodeDifference;
struct CodeSetDefinition;

// One code set as the programs read and write it: where its characters begin and end
// (CharacterForms) and which character each one is. The toolkit's converter reads each character
// once; where the C library reads or writes it otherwise, the C library's way wins, because the
// peers on this system read with it. The Chinese national code sets (GB2312, GBK, GB18030) all
// go as GB18030, their common superset, so that whatever a GB18030 peer or a Windows peer in code
// page 936 sends shows whole; where the locale's own code set reads a character otherwise, its
// own reading wins. One object a code set serves every connection, on any thread.
class CodeSet {
public:
    // The code set of that name (as the C library or the toolkit spells it, in any case), or
    // nullptr when the toolkit cannot convert it.
    static const CodeSet* Named(const QByteArray& name);

    // The code set's name as the C library spells it ("UTF-8" for "utf8", "GBK" for "cp936"); for
    // a code set described nowhere here, the name it was asked for, in capitals.
    const QByteArray& Name() const { return name_; }
    // The toolkit's converter for the code set's texts.
    const char* Converter() const { return converter_.constData(); }
    // The forms of its characters; nullptr for a multi-byte code set not described here, whose
    // character boundaries are not known.
    const CharacterForms* Forms() const { return forms_ ? &*forms_ : nullptr; }
    // Whether every byte below 0x80 is a character on its own that reads as itself.
    bool AsciiIsPlain() const { return asciiIsPlain_; }
    // What a unit of the forms reads as: a single byte, a whole character, or else U+FFFD.
    ReadingTable::Reading Read(const unsigned char* bytes, const CharacterForms::Unit& unit) const {
        if (unit.kind == CharacterForms::Kind::Single)
            return singles_[bytes[0]];
        if (unit.kind != CharacterForms::Kind::Whole)
            return kReplacement;
        const ReadingTable::Reading known = table_->At(unit.index);
        return known != 0 ? known : ReadFirstTime(bytes, unit);
    }

    // The bytes the code set writes a character with where the converter writes others; empty
    // where the two agree.
    QByteArray Writing(char32_t character) const { return writings_.value(character); }
    bool HasWritings() const { return !writings_.isEmpty(); }

    explicit CodeSet(const CodeSetDefinition& definition);
    explicit CodeSet(const QByteArray& converter);
    CodeSet(const CodeSet&) = delete;
    CodeSet& operator=(const CodeSet&) = delete;

private:
    static constexpr ReadingTable::Reading kReplacement = 0xFFFD;

    void ReadSingles();
    ReadingTable::Reading ReadFirstTime(const unsigned char* bytes, const CharacterForms::Unit& unit) const;
    ReadingTable::Reading ReadWhole(const unsigned char* bytes, int length) const;
    ReadingTable::Reading ReadWithConverter(const unsigned char* bytes, int length) const;
    const CodeDifference* DifferenceAt(quint32 bytes) const;

    QByteArray name_;
    QByteArray converter_;
    std::optional<CharacterForms> forms_;
    // A character written with this prefix reads as the rest of its bytes (EUC-TW's plane 1,
    // which has a short form and a long one).
    QByteArray aliasPrefix_;
    std::vector<CodeDifference> differences_;
    QHash<char32_t, QByteArray> writings_;
    std::array<ReadingTable::Reading, 256> singles_{};
    bool asciiIsPlain_ = false;
    std::unique_ptr<ReadingTable> table_;
    mutable std::mutex converterMutex_;
    mutable QStringDecoder decoder_;
};

} // namespace common
