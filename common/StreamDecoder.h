#pragma once

#include "GbCodeSet.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <optional>

namespace common {

// Decodes one connection's bytes as they arrive, read by read. A character whose bytes are split
// across two reads comes out whole with the second; the text never depends on where the reads
// were cut. Bytes that are invalid in the code set come out as replacement characters (U+FFFD).
// The Chinese national code sets are read as GB18030 (see GbCodeSet).
class StreamDecoder {
public:
    explicit StreamDecoder(const QByteArray& codeSet);

    QString Decode(const QByteArray& bytes);
    // The stream has ended: a character it cut short shows as one replacement character; empty
    // when it ended between characters.
    QString Finish();

private:
    // The code sets whose character boundaries are known here.
    enum class Form { Utf8, Gb, Other };

    static Form FormOf(const QByteArray& codeSet);
    static const char* ConverterFor(Form form, const QByteArray& codeSet);
    // Where the last whole character of bytes ends.
    qsizetype CompletePrefix(const QByteArray& bytes) const;
    // Decodes bytes that end at a character boundary.
    QString DecodeWhole(const QByteArray& bytes);
    QString DecodeRun(QByteArrayView bytes);
    QString DecodeOther(QByteArrayView bytes);
    static bool IsMultiByte(const QByteArray& codeSet);

    // The toolkit's decoders lose the bytes that follow a character cut short when their state
    // spans two calls (seen with UTF-8 and GB18030). For the code sets whose boundaries are known
    // here, the cut character is kept back instead and every call decodes whole characters only.
    Form form_;
    // For the other code sets: whether characters may take more than one byte. The toolkit's
    // decoders for those show an invalid byte as SUB or as a C1 control character.
    bool multiByte_ = false;
    std::optional<GbCodeSet> gb_;
    QByteArray held_;
    QStringDecoder decoder_;
};

} // namespace common
