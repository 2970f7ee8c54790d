#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The C library's iconv, which the programs never use, as the oracle of what a peer in a code set
// writes and reads.

// The text in a code set; empty when the code set is unknown or lacks a character of the text.
QByteArray Iconv(const QString& text, const QByteArray& codeSet);

// The bytes of text in codeSet, and the text of bytes in it. A failure of the conversion fails the
// test that asked (the result is then empty).
QByteArray IconvBytes(const char* codeSet, const QString& text);
QString IconvText(const char* codeSet, const QByteArray& bytes);

} // namespace testsupport
