#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace common {

// Decodes one connection's bytes as they arrive, read by read. A character whose bytes are split
// across two reads comes out whole with the second; the text never depends on where the reads
// were cut. Bytes that are invalid in the code set come out as replacement characters.
class StreamDecoder {
public:
    explicit StreamDecoder(const QByteArray& codeSet);

    QString Decode(const QByteArray& bytes);

private:
    // The code sets whose character boundaries are known here.
    enum class Form { Utf8, Gb18030, Gbk, Gb2312, Other };

    static Form FormOf(const QByteArray& codeSet);
    // Where the last whole character of bytes ends.
    qsizetype CompletePrefix(const QByteArray& bytes) const;

    // The toolkit's decoders lose the bytes that follow a character cut short when their state
    // spans two calls (seen with UTF-8 and GB18030). For the code sets whose boundaries are known
    // here, the cut character is kept back instead and every call decodes whole characters only.
    Form form_;
    QByteArray held_;
    QStringDecoder decoder_;
};

} // namespace common
