#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// Text that reaches a send box as the user puts it there, and the rows of what the wire must carry.

// Puts text on the clipboard and presses Ctrl+V in the box, as a user pastes.
void PasteInto(QWidget* box, const QString& text);

// The columns codec (QByteArray), pasted (QString) and wire (QByteArray): characters a box's
// plain-text export changes, and the bytes of the line that ends the text as the user typed it,
// in each code set as iconv writes them.
void AddAsTypedRows();

} // namespace testsupport
