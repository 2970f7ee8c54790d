#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace platform {

// Tells an X11 window manager, just before each showing of a top-level window, what the toolkit's
// flags cannot, and places the window then:
// - a main window is an ordinary window with a taskbar entry, whose frame has a caption with only
//   a close control where the manager honours the Motif hints; its frame is centred on the screen
//   at its first showing;
// - a dialog owned by a main window has the tool-window frame (a caption with only a close
//   control), no taskbar or pager entry of its own, and its frame is centred at every showing.
// Each window's legacy name (WM_NAME) is written in the encoding X expects. Without an X11 display
// (as in the tests) it only places the windows.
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
    void WatchNativeWindow();
    void BeforeMapping();
    void ApplyHints() const;

    QWidget& window_;
    const Role role_;
    // The toolkit's native window, whose show event is the last moment before mapping.
    QPointer<QWindow> native_;
    bool placed_ = false;
};

} // namespace platform
