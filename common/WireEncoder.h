#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

namespace common {

class CodeSet;

// Encodes texts for the wire in one code set; one encoder serves many texts. A text encodes as
// the sum of its characters, each on its own, so a line can be measured character by character.
// The Chinese national code sets are written as GB18030, and a character that the C library
// writes with other bytes than the toolkit's converter goes in the C library's bytes (see CodeSet).
// A lone surrogate, which is no character, is sent as the replacement character U+FFFD.
class WireEncoder {
public:
    explicit WireEncoder(const QByteArray& codeSet);

    QByteArray Encode(QStringView text);

private:
    // Encodes a text that holds no lone surrogate.
    QByteArray EncodeWhole(QStringView text);
    QByteArray EncodeWithWritings(QStringView text);

    const CodeSet* codeSet_;
    QStringEncoder encoder_;
};

} // namespace common
