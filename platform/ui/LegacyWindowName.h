#pragma once

class QWindow;

namespace platform {

// Writes the window's legacy name (WM_NAME) from the UTF-8 name that the toolkit gives it
// (_NET_WM_NAME), in the text encoding that the X conventions ask of it: STRING when every
// character is Latin-1, compound text in the locale's character sets otherwise. The toolkit itself
// declares the UTF-8 bytes to be in the locale's encoding, which under a GB locale gives a garbled
// name to every tool that reads only WM_NAME. Elsewhere than on X11 it does nothing.
void WriteLegacyWindowName(QWindow& window);

} // namespace platform
