#include "LegacyWindowName.h"

#include "X11Properties.h"

#include <QGuiApplication>
#include <QWindow>

// Last: Xlib's macros (None, Status, Success ...) would clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

void WriteLegacyWindowName(QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    QByteArray name = x11::Bytes(connection, id, x11::Atom(connection, "_NET_WM_NAME"),
                                 x11::Atom(connection, "UTF8_STRING"));
    char* list[] = {name.data()};
    XTextProperty text = {};
    // A positive result counts characters that the locale's sets lack; they show as the default
    // character, and the rest of the name is still right.
    if (Xutf8TextListToTextProperty(x11->display(), list, 1, XStdICCTextStyle, &text) < Success)
        return;
    XSetWMName(x11->display(), id, &text);
    XFree(text.value);
    XFlush(x11->display());
}

} // namespace platform
