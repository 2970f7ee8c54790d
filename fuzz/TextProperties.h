#pragma once

#include <QByteArray>
#include <QString>

// What must hold for any input to the text rules. The fuzz targets feed them arbitrary bytes and
// stop at the first violation; the regression suite replays the inputs that once broke them.
// Each check returns an empty text when the property holds, otherwise what went wrong.
namespace fuzzing {

// Input: [code set selector][count of cuts][cut lengths...][payload]. The payload is decoded once
// whole and once in pieces cut at those lengths, as reads of a connection would deliver it, each
// to the connection's close. Decoding in pieces gives the same text as decoding whole, and that
// text is the C library's reading of the bytes (CLibraryText): every character it reads, each
// byte that is no character's as one U+FFFD, nothing lost, nothing joined.
QString CheckSplitDecoding(const QByteArray& input);

// Input: [code set selector][count of cuts][cut lengths...][picks of 4 bytes]. Each pick is a
// character of the code set, by its code point or by bytes the C library reads as one character
// (a pick it cannot write or read is left out). Their bytes, as the C library writes them, read
// back as exactly those characters, whole or in pieces; and the programs write the characters
// with the C library's bytes.
QString CheckValidText(const QByteArray& input);

// Input: [code set selector][repeat count][UTF-16LE code units, lone surrogates too]. The last line is the
// last line between line breaks, one final empty line skipped; on its way out it is cut to at most 4096 bytes
// in the code set at a character boundary, no shorter than that allows, and sent as the cut line's bytes.
QString CheckLastLine(const QByteArray& input);

// Input: UTF-8 text. The integer conversion accepts exactly optional blanks, an optional sign and
// decimal digits within signed 32 bits, returns their value, and rejects anything else with
// EConvertError "'<text>' is not a valid integer value".
QString CheckStrToInt(const QByteArray& input);

// The code sets the checks cycle through, chosen by a selector byte (its value modulo their count:
// 0 UTF-8, 1 GB18030, 2 GBK, 3 GB2312, 4 EUC-JP, 5 EUC-KR, 6 EUC-TW, 7 BIG5, 8 SHIFT_JIS).
QByteArray CodeSetFor(unsigned char selector);

} // namespace fuzzing
