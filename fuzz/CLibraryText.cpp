#include "CLibraryText.h"

#include <QHash>
#include <QRegularExpression>
#include <cstring>
#include <iconv.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace fuzzing {

namespace {

// What the checks know of a code set: the C library's code sets that read it, in order, and the
// byte structure of its characters longer than one byte, over bytes written as Latin-1.
struct Profile {
    QList<const char*> readers;
    const char* forms;
};

const char* const kGbForms =
    R"([\x{81}-\x{FE}][\x{40}-\x{7E}\x{80}-\x{FE}]|[\x{81}-\x{FE}][0-9][\x{81}-\x{FE}][0-9])";

const QList<std::pair<QByteArray, Profile>>& Profiles() {
    static const QList<std::pair<QByteArray, Profile>> profiles = {
        // The well-formed sequences of the Unicode standard (table 3-7).
        {"UTF-8",
         {{"UTF-8"},
          R"([\x{C2}-\x{DF}][\x{80}-\x{BF}]|\x{E0}[\x{A0}-\x{BF}][\x{80}-\x{BF}]|[\x{E1}-\x{EC}\x{EE}\x{EF}][\x{80}-\x{BF}]{2})"
          R"(|\x{ED}[\x{80}-\x{9F}][\x{80}-\x{BF}]|\x{F0}[\x{90}-\x{BF}][\x{80}-\x{BF}]{2}|[\x{F1}-\x{F3}][\x{80}-\x{BF}]{3})"
          R"(|\x{F4}[\x{80}-\x{8F}][\x{80}-\x{BF}]{2})"}},
        {"GB18030", {{"GB18030"}, kGbForms}},
        {"GBK", {{"GBK", "GB18030"}, kGbForms}},
        {"GB2312", {{"GB2312", "GB18030"}, kGbForms}},
        {"EUC-JP", {{"EUC-JP"}, R"([\x{A1}-\x{FE}]{2}|\x{8E}[\x{A1}-\x{FE}]|\x{8F}[\x{A1}-\x{FE}]{2})"}},
        {"EUC-KR", {{"EUC-KR"}, R"([\x{A1}-\x{FE}]{2})"}},
        {"EUC-TW", {{"EUC-TW"}, R"([\x{A1}-\x{FE}]{2}|\x{8E}[\x{A1}-\x{B0}][\x{A1}-\x{FE}]{2})"}},
        {"BIG5", {{"BIG5"}, R"([\x{81}-\x{FE}][\x{40}-\x{7E}\x{A1}-\x{FE}])"}},
        {"SHIFT_JIS", {{"SHIFT_JIS"}, R"([\x{81}-\x{9F}\x{E0}-\x{FC}][\x{40}-\x{7E}\x{80}-\x{FC}])"}},
    };
    return profiles;
}

const Profile& ProfileOf(const QByteArray& codeSet) {
    for (const auto& [name, profile] : Profiles()) {
        if (name == codeSet)
            return profile;
    }
    throw std::invalid_argument("no profile for code set " + codeSet.toStdString());
}

// What the programs read beyond the C library: a code page 936 peer's euro sign under GB2312 (the
// C library's GBK has it), and the four-byte codes that GB18030's 2005 edition gave the eighteen
// characters its 2022 edition moved to two-byte codes (the C library reads those only). Python's
// GB18030 codec, which follows the 2005 edition, reads the same.
QString ReadBeyondCLibrary(const QByteArray& codeSet, const QByteArray& bytes) {
    static const QHash<QByteArray, char16_t> gb2005 = [] {
        QHash<QByteArray, char16_t> codes;
        const char* const fourByte[] = {"82359037", "82359038", "82359039", "82359130", "82359131",
                                        "82359132", "82359133", "82359134", "84318236", "84318237",
                                        "84318238", "84318239", "84318330", "84318331", "84318332",
                                        "84318333", "84318334", "84318335"};
        const char16_t characters[] = {0x9FB4, 0x9FB5, 0x9FB6, 0x9FB7, 0x9FB8, 0x9FB9,
                                       0x9FBA, 0x9FBB, 0xFE10, 0xFE11, 0xFE12, 0xFE13,
                                       0xFE14, 0xFE15, 0xFE16, 0xFE17, 0xFE18, 0xFE19};
        for (std::size_t i = 0; i < std::size(characters); ++i)
            codes.insert(QByteArray::fromHex(fourByte[i]), characters[i]);
        return codes;
    }();
    if (!codeSet.startsWith("GB"))
        return {};
    if (codeSet == "GB2312" && bytes == "\x80")
        return QStringLiteral("\u20AC");
    const auto found = gb2005.find(bytes);
    return found == gb2005.end() ? QString() : QString(QChar(*found));
}

// iconv descriptors by direction, opened once and closed at exit.
class Descriptors {
public:
    ~Descriptors() {
        for (const auto& [direction, descriptor] : opened_)
            iconv_close(descriptor);
    }
    iconv_t For(const char* to, const char* from) {
        const auto key = std::make_pair(QByteArray(to), QByteArray(from));
        auto found = opened_.find(key);
        if (found == opened_.end()) {
            const iconv_t descriptor = iconv_open(to, from);
            if (descriptor == iconv_t(-1))
                throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
            found = opened_.emplace(key, descriptor).first;
        }
        return found->second;
    }

private:
    std::map<std::pair<QByteArray, QByteArray>, iconv_t> opened_;
};

iconv_t Descriptor(const char* to, const char* from) {
    static Descriptors descriptors;
    return descriptors.For(to, from);
}

// iconv over all of the input, or nothing when it stops short of its end.
std::optional<QByteArray> Convert(const char* to, const char* from, QByteArray input) {
    const iconv_t descriptor = Descriptor(to, from);
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char output[64];
    char* in = input.data();
    std::size_t inLeft = std::size_t(input.size());
    char* out = output;
    std::size_t outLeft = sizeof output;
    if (iconv(descriptor, &in, &inLeft, &out, &outLeft) == std::size_t(-1) || inLeft != 0)
        return std::nullopt;
    if (iconv(descriptor, nullptr, nullptr, &out, &outLeft) == std::size_t(-1))
        return std::nullopt;
    return QByteArray(output, out - output);
}

QString FromUtf32(const QByteArray& utf32) {
    QString text;
    for (qsizetype at = 0; at + 4 <= utf32.size(); at += 4) {
        char32_t character = 0;
        std::memcpy(&character, utf32.constData() + at, 4);
        if (character > 0xFFFF) {
            text += QChar(QChar::highSurrogate(character));
            text += QChar(QChar::lowSurrogate(character));
        } else {
            text += QChar(char16_t(character));
        }
    }
    return text;
}

// The length of the unit that begins at `at` and whether it is whole: the longest start of the
// forms that the bytes make, or one byte when they begin none. A unit is whole when its bytes
// complete a form; a start that the bytes end in is not whole either.
std::pair<qsizetype, bool> UnitAt(const QRegularExpression& forms, const QByteArray& bytes, qsizetype at) {
    for (qsizetype length = 1; at + length <= bytes.size(); ++length) {
        const QRegularExpressionMatch match = forms.match(QString::fromLatin1(bytes.mid(at, length)), 0,
                                                          QRegularExpression::PartialPreferCompleteMatch);
        if (match.hasMatch())
            return {length, true};
        if (!match.hasPartialMatch())
            return {std::max<qsizetype>(1, length - 1), false};
    }
    return {bytes.size() - at, false};
}

} // namespace

const QList<QByteArray>& CheckedCodeSets() {
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const auto& [name, profile] : Profiles())
            list.append(name);
        return list;
    }();
    return names;
}

QString CLibraryCharacter(const QByteArray& codeSet, const QByteArray& bytes) {
    if (const QString beyond = ReadBeyondCLibrary(codeSet, bytes); !beyond.isEmpty())
        return beyond;
    for (const char* reader : ProfileOf(codeSet).readers) {
        const std::optional<QByteArray> utf32 = Convert("UTF-32LE", reader, bytes);
        if (utf32 && utf32->size() == 4)
            return FromUtf32(*utf32);
    }
    return {};
}

QString CLibraryText(const QByteArray& codeSet, const QByteArray& bytes) {
    static std::map<QByteArray, QRegularExpression> formsOf;
    auto forms = formsOf.find(codeSet);
    if (forms == formsOf.end()) {
        const QString pattern = QRegularExpression::anchoredPattern(QLatin1String(ProfileOf(codeSet).forms));
        forms = formsOf.emplace(codeSet, QRegularExpression(pattern)).first;
    }
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const QString single = CLibraryCharacter(codeSet, bytes.mid(at, 1));
        const auto [length, whole] =
            single.isEmpty() ? UnitAt(forms->second, bytes, at) : std::pair(qsizetype(1), true);
        const QString character = whole ? CLibraryCharacter(codeSet, bytes.mid(at, length)) : QString();
        text += character.isEmpty() ? QString(QChar::ReplacementCharacter) : character;
        at += length;
    }
    return text;
}

QByteArray CLibraryBytes(const QByteArray& codeSet, char32_t character) {
    const QByteArray utf32(reinterpret_cast<const char*>(&character), 4);
    for (const char* writer : ProfileOf(codeSet).readers) {
        // A writer that cannot hold a language tag (U+E0000-E007F) drops it without an error;
        // writing nothing is not writing it, so the next writer is asked.
        const std::optional<QByteArray> bytes = Convert(writer, "UTF-32LE", utf32);
        if (bytes && !bytes->isEmpty())
            return *bytes;
    }
    return {};
}

} // namespace fuzzing
