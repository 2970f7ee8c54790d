#include "FramePlacement.h"

#include "X11Properties.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRectF>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <optional>
#include <thread>

namespace platform {

namespace {

// A manager answers within a millisecond or two; a loaded one may take longer. Past this, the
// window is placed with the frame the toolkit knows.
constexpr std::chrono::milliseconds kFrameExtentsWaitMs{500};
constexpr std::chrono::milliseconds kFrameExtentsPollMs{2};

// The frame that the window manager will give the unmapped window, in device pixels, or nothing
// when it cannot tell. An earlier showing's value is dropped first, so that the one read is fresh.
std::optional<QMargins> AskedFrameExtents(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = x11::RootOf(connection, window);
    if (root == XCB_WINDOW_NONE || !x11::ManagerSupports(connection, root, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    const xcb_atom_t extents = x11::Atom(connection, "_NET_FRAME_EXTENTS");
    xcb_delete_property(connection, window, extents);
    x11::SendToManager(connection, root, window, x11::Atom(connection, "_NET_REQUEST_FRAME_EXTENTS"), {});
    const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWaitMs;
    do {
        // left, right, top, bottom
        const QList<std::uint32_t> sides = x11::Values32(connection, window, extents, XCB_ATOM_CARDINAL);
        if (sides.size() == 4)
            return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
        std::this_thread::sleep_for(kFrameExtentsPollMs);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// The frame around the window in the toolkit's pixels, unrounded: a frame of odd device pixels is
// a fraction of a pixel under a scale factor, and the window is placed to the nearest device pixel.
QMarginsF FrameMargins(QWidget& window) {
    xcb_connection_t* connection = x11::Connection();
    if (connection != nullptr && window.windowHandle() != nullptr) {
        if (const auto asked = AskedFrameExtents(connection, xcb_window_t(window.winId())))
            return QMarginsF(*asked) / window.windowHandle()->devicePixelRatio();
    }
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMarginsF(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
}

} // namespace

void CenterFrameOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QMarginsF frame = FrameMargins(window);
    QRectF outer(QPointF(), QSizeF(window.size()).grownBy(frame));
    outer.moveCenter(QRectF(screen->availableGeometry()).center());
    // This places the client area; the manager draws the frame around it.
    const QPointF client = outer.topLeft() + QPointF(frame.left(), frame.top());
    window.setGeometry(QRect(client.toPoint(), window.size()));
}

} // namespace platform
