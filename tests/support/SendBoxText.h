#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QWidget;

namespace testsupport {

// Text that reaches a send box as the user puts it there, and the rows of what the wire must carry.

// Puts text on the clipboard and presses Ctrl+V in the box, as a user pastes.
void PasteInto(QWidget* box, const QString& text);

// The columns codec (QByteArray), pasted (QString) and wire (QByteArray): characters a box's
// plain-text export changes, and the bytes of the line that ends the text as the user typed it,
// in each code set as iconv writes them.
void AddAsTypedRows();

// Texts of a given length: words with blanks between them, one word of letters, Chinese.
QString Words(qsizetype length);
QString Letters(qsizetype length);
QString Chinese(qsizetype length);

// The rows a box shows, as the toolkit's layout breaks them at the box's width, top to bottom.
QStringList ShownRows(QPlainTextEdit* box);

} // namespace testsupport
