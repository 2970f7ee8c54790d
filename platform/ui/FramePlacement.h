#pragma once

class QWidget;

namespace platform {

// Places a top-level window that is about to be mapped so that its whole frame, as the window
// manager will draw it, sits at the centre of the available area of its screen. The manager is
// asked beforehand what frame it will give the window (_NET_REQUEST_FRAME_EXTENTS); the toolkit
// alone knows the frame only once the window has been shown, and centres the client area of a
// first showing instead, half a caption below the centre.
void CenterFrameOnScreen(QWidget& window);

} // namespace platform
