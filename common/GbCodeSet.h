#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <optional>
#include <span>

namespace common {

// One of the Chinese national code sets (GB2312, GBK, GB18030) as the programs read and write it.
// All three go as GB18030, their common superset, so that whatever a GB18030 peer or a Windows
// peer in code page 936 sends shows whole, and a character the locale's code set lacks is sent
// in GB18030 rather than as a substitute. Where the locale's own code set gives a character
// other bytes than GB18030 does, its own bytes win.
class GbCodeSet {
public:
    // A character the locale's code set, or code page 936, writes otherwise than GB18030.
    struct Difference {
        const char* bytes;
        char16_t character;
        // False for what is only read: code page 936's euro sign, which a GB2312 locale lacks.
        bool written;
    };

    // The code set of that name, or nothing when it is not one of the three.
    static std::optional<GbCodeSet> Named(const QByteArray& codeSet);

    // The length of the character at `at` by GB18030's shapes: 1, 2 or 4; a byte that starts no
    // valid character stands alone. 0 when the bytes end before the character does.
    static qsizetype CharacterLength(const QByteArray& bytes, qsizetype at);
    // Where the last whole character of bytes ends.
    static qsizetype CompletePrefix(const QByteArray& bytes);

    // A character that the locale's code set reads otherwise than GB18030 does.
    struct Reading {
        qsizetype at;
        qsizetype length;
        QChar character;
    };
    // Those characters in bytes that end at a character boundary, in order.
    QList<Reading> ReadOtherwise(const QByteArray& bytes) const;
    // The bytes the locale's code set writes a character with where they differ from GB18030's;
    // empty where the two agree.
    QByteArray Writing(QChar character) const;
    // Whether any character reads or writes otherwise than in GB18030.
    bool DiffersFromGb18030() const { return !differences_.empty(); }

private:
    const Difference* DifferenceAt(const char* bytes, qsizetype length) const;

    explicit GbCodeSet(std::span<const Difference> differences)
        : differences_(differences) {}

    std::span<const Difference> differences_;
};

} // namespace common
