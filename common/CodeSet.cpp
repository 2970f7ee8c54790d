/*
 * Maps a code set name to a CodeSet that reads bytes as the peers' C library does. Named keeps one
 * CodeSet per upper-cased name, built from a kDefinitions entry or else from any converter the
 * toolkit accepts; an unknown name caches null. A code set's forms split bytes into characters.
 * Its difference tables override the converter for the bytes they list, and written entries fill
 * writings_. Single bytes are read up front in ReadSingles, and each multi-byte character is read
 * on first sight and stored in table_ under its form index.
 */
#include "CodeSet.h"

#include "CLibraryDifferences.h"

#include <QString>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <span>

namespace common {

// A code set the programs know the forms of.
struct CodeSetDefinition {
    // The first name becomes the code set's name. All of them are matched without regard to case.
    std::initializer_list<const char*> names;
    const char* converter;
    const char* singles;
    std::initializer_list<const char*> forms;
    // These tables are merged and sorted by first bytes in the constructor, so DifferenceAt can
    // search them.
    std::initializer_list<std::span<const CodeDifference>> differences;
    const char* aliasPrefix = "";
};

namespace {

// A second byte of 30-39 lies in neither trail range of the two-byte form, so the second byte
// already decides which form applies.
const std::initializer_list<const char*> kGbForms = {"81-FE 40-7E|80-FE", "81-FE 30-39 81-FE 30-39"};

// The multi-byte code sets of the locales the C library offers, and Shift_JIS. BIG5-HKSCS reads
// as the converter reads it, with Big5's forms. The forms are those of each standard; where the
// C library accepts fewer lead or trail bytes, the standard's form still keeps the bytes of one
// (unknown) character together, so that its second byte never joins the next one into a
// character nobody sent.
const CodeSetDefinition kDefinitions[] = {
    {{"UTF-8", "UTF8"},
     "UTF-8",
     "00-7F",
     {"C2-DF 80-BF", "E0 A0-BF 80-BF", "E1-EC|EE-EF 80-BF 80-BF", "ED 80-9F 80-BF", "F0 90-BF 80-BF 80-BF",
      "F1-F3 80-BF 80-BF 80-BF", "F4 80-8F 80-BF 80-BF"},
     {}},
    {{"GB18030"}, "GB18030", "00-7F", kGbForms, {clibrary::kGb18030}},
    {{"GBK", "CP936"}, "GB18030", "00-80", kGbForms, {clibrary::kGb18030, clibrary::kGbk}},
    {{"GB2312", "EUC-CN"}, "GB18030", "00-80", kGbForms, {clibrary::kGb18030, clibrary::kGb2312}},
    {{"EUC-JP"}, "EUC-JP", "00-8D|90-9F", {"A1-FE A1-FE", "8E A1-FE", "8F A1-FE A1-FE"}, {clibrary::kEucJp}},
    {{"EUC-KR"}, "EUC-KR", "00-9F", {"A1-FE A1-FE"}, {clibrary::kEucKr}},
    {{"EUC-TW"}, "EUC-TW", "00-7F", {"A1-FE A1-FE", "8E A1-B0 A1-FE A1-FE"}, {clibrary::kEucTw}, "\x8E\xA1"},
    {{"BIG5", "BIG5-CP950"}, "Big5", "00-80", {"81-FE 40-7E|A1-FE"}, {clibrary::kBig5}},
    {{"BIG5-HKSCS", "BIG5HKSCS"}, "Big5-HKSCS", "00-80", {"81-FE 40-7E|A1-FE"}, {}},
    {{"SHIFT_JIS", "SJIS"}, "Shift_JIS", "00-7F|A1-DF", {"81-9F|E0-FC 40-7E|80-FC"}, {clibrary::kShiftJis}},
};

// Linear search; the first definition with a matching name wins.
const CodeSetDefinition* DefinitionNamed(const QByteArray& name) {
    for (const CodeSetDefinition& definition : kDefinitions) {
        for (const char* known : definition.names) {
            if (name.compare(known, Qt::CaseInsensitive) == 0)
                return &definition;
        }
    }
    return nullptr;
}

// Bytes A1 C1 pack to 0xA1C1. Up to four bytes fit.
quint32 Packed(const unsigned char* bytes, int length) {
    quint32 packed = 0;
    for (int at = 0; at < length; ++at)
        packed = packed << 8 | bytes[at];
    return packed;
}

// Leading zero bytes are dropped and the last byte is always kept: 0xA1C1 gives A1 C1, and 0 gives
// one zero byte.
QByteArray Unpacked(quint32 packed) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((packed >> shift) != 0 || shift == 0)
            bytes += char((packed >> shift) & 0xFF);
    }
    return bytes;
}

// A Reading holds one UTF-16 unit, or a surrogate pair with the high half low. U+20000 has offset
// 0x10000, giving 0xD840 and 0xDC00, packed as 0xDC00D840, as ReadWithConverter packs pairs.
ReadingTable::Reading ReadingOf(char32_t character) {
    if (character == 0)
        return QChar::ReplacementCharacter;
    if (character < 0x10000)
        return character;
    const char32_t offset = character - 0x10000;
    return (0xD800 + (offset >> 10)) | (0xDC00 + (offset & 0x3FF)) << 16;
}

// The bytes that the converter reads alone as one character, as a form's position.
QByteArray SinglesByConverter(const QByteArray& converter) {
    // Each byte is decoded alone. Only bytes that give exactly one UTF-16 unit count as singles,
    // and number() writes them in hex for BytesOf to parse.
    QStringDecoder probe(converter.constData(), QStringConverter::Flag::Stateless);
    QByteArrayList singles;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (QString(probe.decode(QByteArray(1, char(byte)))).size() == 1)
            singles.append(QByteArray::number(byte, 16));
    }
    return singles.join('|');
}

// A high byte that decodes to nothing leaves the decoder waiting for more bytes, so the code set
// has multi-byte characters.
bool ConverterReadsMultiByte(const QByteArray& converter) {
    QStringDecoder probe(converter.constData(), QStringConverter::Flag::Stateless);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (QString(probe.decode(QByteArray(1, char(byte)))).isEmpty())
            return true;
    }
    return false;
}

// Stateless keeps each decode independent of the last one. ConvertInitialBom keeps a leading
// byte-order mark as a character instead of dropping it.
constexpr QStringConverter::Flags kConverterFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

// The lock makes lookup and creation one step for concurrent callers. Entries are never removed,
// so returned pointers stay valid.
const CodeSet* CodeSet::Named(const QByteArray& name) {
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<CodeSet>> known;
    const std::lock_guard lock(mutex);
    const QByteArray key = name.toUpper();
    auto found = known.find(key);
    if (found == known.end()) {
        std::unique_ptr<CodeSet> made;
        if (const CodeSetDefinition* definition = DefinitionNamed(name))
            made = std::make_unique<CodeSet>(*definition);
        else if (QStringDecoder(name.constData()).isValid())
            made = std::make_unique<CodeSet>(name);
        // A null result is cached too, so an unknown name is not probed again.
        found = known.emplace(key, std::move(made)).first;
    }
    return found->second.get();
}

CodeSet::CodeSet(const CodeSetDefinition& definition)
    : name_(*definition.names.begin())
    , converter_(definition.converter)
    , forms_(std::in_place, definition.singles, definition.forms)
    , aliasPrefix_(definition.aliasPrefix)
    , table_(std::make_unique<ReadingTable>(forms_->Count()))
    , decoder_(definition.converter, kConverterFlags) {
    // GBK, for example, merges GB18030's table and its own before the sort.
    for (const std::span<const CodeDifference> table : definition.differences)
        differences_.insert(differences_.end(), table.begin(), table.end());
    std::sort(differences_.begin(), differences_.end(),
              [](const CodeDifference& a, const CodeDifference& b) { return a.first < b.first; });
    // Only written differences give bytes for writing a character.
    for (const CodeDifference& difference : differences_) {
        if (difference.written)
            writings_.insert(difference.character, Unpacked(difference.first));
    }
    // This runs last because reading singles goes through differences_ and forms_.
    ReadSingles();
}

// A code set described nowhere here: a single-byte one reads byte by byte; a multi-byte one has
// no known forms.
CodeSet::CodeSet(const QByteArray& converter)
    : name_(converter.toUpper())
    , converter_(converter)
    , decoder_(converter.constData(), kConverterFlags) {
    // A multi-byte code set with no known forms keeps forms_ empty and table_ null.
    if (ConverterReadsMultiByte(converter))
        return;
    forms_.emplace(SinglesByConverter(converter).constData(), std::initializer_list<const char*>{});
    table_ = std::make_unique<ReadingTable>(forms_->Count());
    ReadSingles();
}

void CodeSet::ReadSingles() {
    // This stays true only if every byte below 0x80 reads as itself.
    asciiIsPlain_ = true;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const auto single = static_cast<unsigned char>(byte);
        if (forms_->IsSingle(single))
            singles_[single] = ReadWhole(&single, 1);
        if (byte < 0x80 && singles_[single] != ReadingTable::Reading(byte))
            asciiIsPlain_ = false;
    }
}

ReadingTable::Reading CodeSet::ReadFirstTime(const unsigned char* bytes,
                                             const CharacterForms::Unit& unit) const {
    const ReadingTable::Reading reading = ReadWhole(bytes, unit.length);
    // Later reads of the same character are looked up in table_ under unit.index instead of being
    // decoded again.
    table_->Set(unit.index, reading);
    return reading;
}

ReadingTable::Reading CodeSet::ReadWhole(const unsigned char* bytes, int length) const {
    const auto prefix = qsizetype(aliasPrefix_.size());
    // When the bytes start with aliasPrefix_ and the rest form exactly one whole character, they
    // read as that character.
    if (prefix > 0 && length > prefix &&
        std::equal(aliasPrefix_.begin(), aliasPrefix_.end(), bytes,
                   [](char a, unsigned char b) { return uchar(a) == b; })) {
        const CharacterForms::Unit rest = forms_->At(bytes + prefix, length - prefix);
        if (rest.length == length - prefix)
            return Read(bytes + prefix, rest);
    }
    // The C library's reading is checked before the converter, so it wins.
    if (const CodeDifference* difference = DifferenceAt(Packed(bytes, length)))
        return ReadingOf(difference->character);
    return ReadWithConverter(bytes, length);
}

// The converter's reading of one character's bytes. What it shows for bytes it cannot read (the
// replacement character, or SUB in some code sets) is no character.
ReadingTable::Reading CodeSet::ReadWithConverter(const unsigned char* bytes, int length) const {
    QString text;
    {
        const std::lock_guard lock(converterMutex_);
        text = decoder_.decode(QByteArrayView(bytes, length));
    }
    // A SUB is taken as a failed read unless the input was the single byte 0x1A itself.
    const bool sub = text == QStringView(u"\x1A") && !(length == 1 && bytes[0] == 0x1A);
    if (text.size() == 1 && !sub)
        return text[0].unicode();
    if (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return text[0].unicode() | ReadingTable::Reading(text[1].unicode()) << 16;
    return QChar::ReplacementCharacter;
}

const CodeDifference* CodeSet::DifferenceAt(quint32 bytes) const {
    // upper_bound finds the first entry starting after bytes, and the entry before it starts at or
    // below bytes. A run matches only if bytes is at most its last: for an entry A1C1..A1C1,
    // 0xA1C2 finds that entry but fails the check.
    auto after =
        std::upper_bound(differences_.begin(), differences_.end(), bytes,
                         [](quint32 value, const CodeDifference& entry) { return value < entry.first; });
    if (after == differences_.begin())
        return nullptr;
    const CodeDifference& entry = *std::prev(after);
    return bytes <= entry.last ? &entry : nullptr;
}

} // namespace common
