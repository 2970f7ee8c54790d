#pragma once

#include <QString>

namespace platform {

// The plain message box for bad input the program checks itself: the text, no icon, OK, the
// program's title as caption, centred on the screen.
void ShowMessage(const QString& text);

} // namespace platform
