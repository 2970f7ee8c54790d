#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QWidget;

namespace platform {

// Asks the desktop for the user's attention on behalf of a main window when text arrives while
// the user is in another program: the window's taskbar entry flashes or marks itself (on X11 the
// urgency hint and _NET_WM_STATE_DEMANDS_ATTENTION). No sound and no pop-up. One request at a
// time: once asked, further arrivals add nothing until the user activates the window, which
// ends the request. On X11 the toolkit keeps the program active for a moment after the user has
// gone to another program (it waits for a focus that may come straight back); text that arrived
// in that moment asks as the program learns the user has gone.
class AttentionRequest : public QObject {
    Q_OBJECT
public:
    // Longer than the toolkit's wait for a focus that comes back (400 ms on X11).
    static constexpr int kLeavingMs = 500;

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
    void Request();
    void End();
    void Left();

    QWidget& window_;
    const Alert alert_;
    bool pending_ = false;
    QElapsedTimer arrivedWhileHere_; // the last text that came while a window was active
};

} // namespace platform
