#include "AttentionRequest.h"

#include "X11Properties.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// WM_HINTS as ICCCM lays it out: flags first, nine words in all; XUrgencyHint is a flag.
constexpr int kWmHintsWords = 9;
constexpr std::uint32_t kUrgencyHint = 1U << 8;

// Sets or clears the urgency hint, keeping the rest of WM_HINTS as the toolkit wrote it.
void SetUrgency(QWidget& window, bool urgent) {
    xcb_connection_t* connection = x11::Connection();
    const QWindow* native = window.windowHandle();
    if (connection == nullptr || native == nullptr)
        return;
    const auto id = xcb_window_t(native->winId());
    QList<std::uint32_t> hints = x11::Values32(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    if (hints.size() < kWmHintsWords)
        hints.resize(kWmHintsWords, 0);
    const std::uint32_t flags = urgent ? hints[0] | kUrgencyHint : hints[0] & ~kUrgencyHint;
    if (flags == hints[0])
        return;
    hints[0] = flags;
    x11::SetValues32(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
    xcb_flush(connection);
}

} // namespace

AttentionRequest::AttentionRequest(QWidget& window, Alert alert)
    : QObject(&window)
    , window_(window)
    , alert_(std::move(alert)) {
    window_.installEventFilter(this);
}

void AttentionRequest::Ask() {
    // A window of the program is active (the main window or one of its dialogs): the user is here.
    if (pending_ || QApplication::activeWindow() != nullptr)
        return;
    pending_ = true;
    alert_(window_);
}

void AttentionRequest::DesktopAlert(QWidget& window) {
    QApplication::alert(&window, 0); // 0: until the window is activated
    SetUrgency(window, true);
}

bool AttentionRequest::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::WindowActivate)
        End();
    return QObject::eventFilter(watched, event);
}

// The toolkit withdraws its own request when the window is activated; the hint is ours to clear.
void AttentionRequest::End() {
    if (!pending_)
        return;
    pending_ = false;
    SetUrgency(window_, false);
}

} // namespace platform
