#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// The most bytes of the code set one sent line may hold.
constexpr int kMaxLineBytes = 4096;

// The line a send takes from a send box: the last line between line breaks, except that when the
// text ends in a line break the line before it is taken (only that one empty line is skipped).
// Empty for an empty box. It is taken whole: the wire cuts it to kMaxLineBytes in the code set of
// each peer it goes to (see OutgoingLine).
QString LastLine(const QString& text);

// The line Enter ends when the cursor stands at position: the last line, as LastLine takes it, of
// the text up to the end of the cursor's line. At the end of the text this is LastLine itself, so
// Enter on an empty line sends the line above it again, wherever that line is.
QString LineEndedAt(const QString& text, qsizetype position);

// The longest start of line whose encoding in codeSet fits in maxBytes, never cutting a character.
QString CutToBytes(const QString& line, int maxBytes, const QByteArray& codeSet);

} // namespace common
