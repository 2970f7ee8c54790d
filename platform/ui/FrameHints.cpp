#include "FrameHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace platform {

namespace {

// The atom of a name, or XCB_ATOM_NONE when the server does not answer.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

QList<xcb_atom_t> Atoms(xcb_connection_t* connection, std::initializer_list<const char*> names) {
    QList<xcb_atom_t> atoms;
    for (const char* name : names) {
        const xcb_atom_t atom = Atom(connection, name);
        if (atom != XCB_ATOM_NONE)
            atoms.append(atom);
    }
    return atoms;
}

// The atoms an ATOM-list property holds now; none when it is unset or cannot be read.
QList<xcb_atom_t> PropertyAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    constexpr std::uint32_t kMaxAtoms = 64;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, kMaxAtoms);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QList<xcb_atom_t> atoms;
    if (reply == nullptr)
        return atoms;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

void SetPropertyAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                      const QList<xcb_atom_t>& atoms) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(atoms.size()), atoms.constData());
}

} // namespace

void FrameHints::Install(QWidget* window, Role role) {
    window->installEventFilter(new FrameHints(window, role));
}

FrameHints::FrameHints(QWidget* window, Role role)
    : QObject(window)
    , role_(role) {}

bool FrameHints::eventFilter(QObject* watched, QEvent* event) {
    // The toolkit sends this show event after creating the native window and before mapping it,
    // when a window manager still reads the hints; the one after mapping is spontaneous.
    if (event->type() == QEvent::Show && !event->spontaneous())
        Apply(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void FrameHints::Apply(QWidget* window) const {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    // Openbox offers only a close control, without minimise, maximise or full screen, on the
    // toolbar type and on no other; managers that do not know it take the utility type.
    const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
    if (type != XCB_ATOM_NONE)
        SetPropertyAtoms(connection, id, type,
                         Atoms(connection, {"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY"}));
    if (role_ != Role::OwnedDialog)
        return;
    // The manager drops the state whenever the window is hidden, so it is set at every showing;
    // the toolkit adds its own states (modal) to what it finds here.
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return;
    QList<xcb_atom_t> states = PropertyAtoms(connection, id, state);
    for (xcb_atom_t skip : Atoms(connection, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})) {
        if (!states.contains(skip))
            states.append(skip);
    }
    SetPropertyAtoms(connection, id, state, states);
}

} // namespace platform
