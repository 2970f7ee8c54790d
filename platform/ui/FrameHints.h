#pragma once

#include <QObject>

class QWidget;

namespace platform {

// Tells an X11 window manager, just before each showing of a top-level window, what the toolkit's
// flags cannot: that the window takes the tool-window frame (a caption with only a close control),
// and for a dialog owned by a main window, that it has no taskbar or pager entry of its own.
// Elsewhere (no X11 display, as in the tests) it does nothing.
class FrameHints : public QObject {
    Q_OBJECT
public:
    enum class Role { MainWindow, OwnedDialog };

    // Installs the hints on window, which owns them from then on.
    static void Install(QWidget* window, Role role);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameHints(QWidget* window, Role role);
    void Apply(QWidget* window) const;

    const Role role_;
};

} // namespace platform
