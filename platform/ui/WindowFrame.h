#pragma once

class QWidget;
class QSize;

namespace platform {

// Gives a main window the tool-window frame: a caption with only a close control (no minimise,
// maximise or full screen), and a fixed size with the given client area.
void MakeToolWindow(QWidget* window, const QSize& clientSize);

// Gives a dialog the same frame as a dialog of its owner, the parent widget: the window manager
// keeps it above the owner's window and lists no taskbar entry for it.
void MakeOwnedToolWindow(QWidget* dialog, const QSize& clientSize);

// Places a window at the centre of the screen it is on.
void CenterOnScreen(QWidget* window);

// Sets a child's place and size within its parent's client area.
void SetBounds(QWidget* widget, int left, int top, int width, int height);

} // namespace platform
