#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace platform {

// Asks the desktop for the user's attention on behalf of a main window when text arrives while
// the user is in another program: the window's taskbar entry flashes or marks itself (on X11 the
// urgency hint and _NET_WM_STATE_DEMANDS_ATTENTION). No sound and no pop-up. One request at a
// time: once asked, further arrivals add nothing until the user activates the window, which
// ends the request.
class AttentionRequest : public QObject {
    Q_OBJECT
public:
    // How the request reaches the desktop; tests count the calls.
    using Alert = std::function<void(QWidget& window)>;

    // The request belongs to window, which owns it.
    explicit AttentionRequest(QWidget& window, Alert alert = &DesktopAlert);

    // Text arrived: asks for attention unless the user is in the program or a request is pending.
    void Ask();
    bool Pending() const { return pending_; }

    // The toolkit's request (_NET_WM_STATE_DEMANDS_ATTENTION) and, on X11, the urgency hint of
    // WM_HINTS, which the toolkit does not set and which some window managers and taskbars
    // follow instead.
    static void DesktopAlert(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void End();

    QWidget& window_;
    const Alert alert_;
    bool pending_ = false;
};

} // namespace platform
