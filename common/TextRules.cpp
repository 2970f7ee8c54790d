#include "TextRules.h"

#include "WireEncoder.h"

namespace common {

QString LastLine(const QString& text) {
    qsizetype end = text.size();
    if (end > 0 && text[end - 1] == u'\n')
        --end;
    const qsizetype start = end == 0 ? 0 : text.lastIndexOf(u'\n', end - 1) + 1;
    QString line = text.mid(start, end - start);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

QString LineEndedAt(const QString& text, qsizetype position) {
    const qsizetype lineEnd = text.indexOf(u'\n', qBound(qsizetype(0), position, text.size()));
    return LastLine(lineEnd < 0 ? text : text.left(lineEnd));
}

QString CutToBytes(const QString& line, int maxBytes, const QByteArray& codeSet) {
    // Fast path: most lines are far below the limit, and no character takes more than 4 bytes.
    if (line.size() * 4 <= maxBytes)
        return line;
    // Character by character up to the limit only: a long line is not encoded whole to learn where
    // it ends (a lone surrogate may take no byte, so the cut is not sure to lie in the first
    // maxBytes code units).
    WireEncoder encoder(codeSet);
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        // A surrogate pair is one character and is never split.
        const qsizetype length =
            (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) ? 2 : 1;
        const qsizetype bytes = encoder.Encode(QStringView(line).mid(i, length)).size();
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += length;
    }
    return line.left(i);
}

} // namespace common
