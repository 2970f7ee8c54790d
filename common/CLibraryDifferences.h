#pragma once

#include <QtGlobal>
#include <span>

namespace common {

// Where a code set as the C library reads and writes it differs from the toolkit's converter.
// The peers on this system read with the C library, so its reading wins: a character it reads
// from other bytes, a character it writes with other bytes, and bytes it reads as no character.
struct CodeDifference {
    // The bytes, packed from the first: 0xA1C1 for A1 C1. A run of bytes that the C library
    // reads as no character spans first to last; otherwise last is first.
    quint32 first;
    quint32 last;
    // The character the C library reads, or 0 for none (shown as U+FFFD).
    char32_t character;
    // Whether the C library also writes the character with these bytes, where the converter
    // writes other bytes (or none).
    bool written;
};

// The tables, each in the order of its bytes; the GB tables of GBK and GB2312 add to GB18030's.
namespace clibrary {
extern const std::span<const CodeDifference> kGb18030;
extern const std::span<const CodeDifference> kGbk;
extern const std::span<const CodeDifference> kGb2312;
extern const std::span<const CodeDifference> kEucJp;
extern const std::span<const CodeDifference> kEucKr;
extern const std::span<const CodeDifference> kEucTw;
extern const std::span<const CodeDifference> kBig5;
extern const std::span<const CodeDifference> kShiftJis;
} // namespace clibrary

} // namespace common
