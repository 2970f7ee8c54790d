#pragma once

#include <QByteArray>
#include <QString>

// What must hold for any input to the text rules. The fuzz targets feed them arbitrary bytes and
// stop at the first violation; the regression suite replays the inputs that once broke them.
// Each check returns an empty text when the property holds, otherwise what went wrong.
namespace fuzzing {

// Input: [code set selector][count of cuts][cut lengths...][payload]. The payload is decoded once
// whole and once in pieces cut at those lengths, as reads of a connection would deliver it.
// Decoding in pieces gives the same text as decoding whole, and the same as one stateless pass of
// the toolkit's decoder over the bytes and a final line break; a NUL byte never cuts a text and
// an invalid byte never shows as SUB; valid UTF-8 comes back byte for byte.
QString CheckSplitDecoding(const QByteArray& input);

// Input: [code set selector][repeat count][UTF-16LE code units, lone surrogates too]. The last line is the
// last line between line breaks, one final empty line skipped, cut to at most 4096 bytes in the code set at a
// character boundary and no shorter than that allows.
QString CheckLastLine(const QByteArray& input);

// Input: UTF-8 text. The integer conversion accepts exactly optional blanks, an optional sign and
// decimal digits within signed 32 bits, returns their value, and rejects anything else with
// EConvertError "'<text>' is not a valid integer value".
QString CheckStrToInt(const QByteArray& input);

// The code sets the checks cycle through, chosen by a selector byte.
QByteArray CodeSetFor(unsigned char selector);

} // namespace fuzzing
