#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <optional>

namespace common {

class CodeSet;

// Decodes one connection's bytes as they arrive, read by read, in one code set (see CodeSet).
// The text never depends on where the reads were cut: a character whose bytes are split across
// two reads comes out whole with the second. A byte that begins no character shows as one
// replacement character (U+FFFD), and so does the start of a character that the next byte cannot
// continue; that next byte then begins the next character, so no character is lost or joined to
// another. The bytes of a whole character that the code set does not hold show as one
// replacement character too.
class StreamDecoder {
public:
    explicit StreamDecoder(const QByteArray& codeSet);

    QString Decode(const QByteArray& bytes);
    // The stream has ended: a character it cut short shows as one replacement character; empty
    // when it ended between characters.
    QString Finish();

private:
    QString DecodeUnits(const QByteArray& bytes);
    qsizetype PlainAsciiRun(const unsigned char* bytes, qsizetype size) const;

    const CodeSet* codeSet_;
    // The start of a character that the bytes so far end in.
    QByteArray held_;
    // For a multi-byte code set whose forms are not known: the converter, read by read.
    std::optional<QStringDecoder> withoutForms_;
};

} // namespace common
