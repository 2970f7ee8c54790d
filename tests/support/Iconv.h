#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The text in a code set by the C library's iconv, an oracle the programs do not use; empty when
// the code set is unknown or lacks a character of the text.
QByteArray Iconv(const QString& text, const QByteArray& codeSet);

} // namespace testsupport
