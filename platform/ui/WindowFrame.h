#pragma once

class QWidget;
class QSize;

namespace platform {

// Makes a main window an ordinary top-level window with a taskbar entry, of fixed size with the
// given client area, whose caption has only a close control where the window manager allows it.
// Its frame is centred on the screen when it is first shown.
void MakeToolWindow(QWidget* window, const QSize& clientSize);

// Gives a dialog the tool-window frame (a caption with only a close control) as a dialog of its
// owner, the parent widget: the window manager keeps it above the owner's window and lists no
// taskbar entry for it. Its frame is centred on the screen at every showing.
void MakeOwnedToolWindow(QWidget* dialog, const QSize& clientSize);

// Sets a child's place and size within its parent's client area. A label (TLabel) keeps them as
// its place and grows from it where its font needs more room.
void SetBounds(QWidget* widget, int left, int top, int width, int height);

} // namespace platform
