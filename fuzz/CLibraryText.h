#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The C library's own reading and writing of each code set (iconv), as the checks' oracle: the
// programs never use it. Each code set's bytes split into units by its standard's byte structure
// (a regular expression of the forms its characters take); iconv reads each whole unit.
namespace fuzzing {

// The code sets the checks cover, as the programs are given them.
const QList<QByteArray>& CheckedCodeSets();

// The text a connection's bytes should show when read in the code set to the stream's end:
// each character as the C library reads it; one U+FFFD for a byte that begins no character, for
// the start of a character that the next byte cannot continue (that byte begins the next unit),
// for the bytes of a whole character the C library does not read, and for a character the end
// cuts short. Under GB2312 and GBK the locale's own reading comes first, then GB18030's, as the
// programs read them.
QString CLibraryText(const QByteArray& codeSet, const QByteArray& bytes);

// The bytes the C library writes the character with in the code set (under GB2312 and GBK, in
// GB18030 where the locale's own code set lacks it); empty when it cannot write it.
QByteArray CLibraryBytes(const QByteArray& codeSet, char32_t character);

// The C library's reading of bytes that should hold exactly one character, as UTF-16; empty when
// they are no character (or more than one).
QString CLibraryCharacter(const QByteArray& codeSet, const QByteArray& bytes);

} // namespace fuzzing
