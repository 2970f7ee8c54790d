#include "FrameHints.h"

#include "FramePlacement.h"
#include "LegacyWindowName.h"
#include "X11Properties.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The Motif hints (_MOTIF_WM_HINTS): flags, functions, decorations, input mode, status.
constexpr std::uint32_t kMotifHasFunctions = 1U << 0;
constexpr std::uint32_t kMotifHasDecorations = 1U << 1;
constexpr std::uint32_t kMotifFunctionMove = 1U << 2;
constexpr std::uint32_t kMotifFunctionClose = 1U << 5;
constexpr std::uint32_t kMotifDecorationBorder = 1U << 1;
constexpr std::uint32_t kMotifDecorationTitle = 1U << 3;

// A frame that is moved and closed and does nothing else: a border and a caption with a close
// control, without minimise, maximise or resize handles. The toolkit's own hints also allow
// resizing, which the fixed size then refuses.
void AskCloseOnlyFrame(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t hints = x11::Atom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    x11::SetValues32(connection, window, hints, hints,
                     {kMotifHasFunctions | kMotifHasDecorations, kMotifFunctionMove | kMotifFunctionClose,
                      kMotifDecorationBorder | kMotifDecorationTitle, 0, 0});
}

void SetWindowType(xcb_connection_t* connection, xcb_window_t window, FrameHints::Role role) {
    const xcb_atom_t type = x11::Atom(connection, "_NET_WM_WINDOW_TYPE");
    if (type == XCB_ATOM_NONE)
        return;
    // A main window is an ordinary one, which taskbars and window switchers list. A dialog takes
    // the toolbar type, on which openbox offers only a close control, without minimise, maximise
    // or full screen; managers that do not know it take the utility type.
    const QList<xcb_atom_t> types =
        role == FrameHints::Role::MainWindow
            ? x11::Atoms(connection, {"_NET_WM_WINDOW_TYPE_NORMAL"})
            : x11::Atoms(connection, {"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY"});
    x11::SetValues32(connection, window, type, XCB_ATOM_ATOM, types);
}

// Keeps a dialog off the taskbar and the pager. The manager drops the state whenever the window
// is hidden, so it is set at every showing; the toolkit adds its own states (modal) to what it
// finds here.
void AddSkipStates(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = x11::Atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return;
    QList<std::uint32_t> states = x11::Values32(connection, window, state, XCB_ATOM_ATOM);
    for (xcb_atom_t skip :
         x11::Atoms(connection, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})) {
        if (!states.contains(skip))
            states.append(skip);
    }
    x11::SetValues32(connection, window, state, XCB_ATOM_ATOM, states);
}

} // namespace

void FrameHints::Install(QWidget* window, Role role) {
    window->installEventFilter(new FrameHints(window, role));
}

FrameHints::FrameHints(QWidget* window, Role role)
    : QObject(window)
    , window_(*window)
    , role_(role) {}

bool FrameHints::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        // The widget's own show event comes once its native window exists; the one after mapping
        // is spontaneous.
        if (event->type() == QEvent::Show && !event->spontaneous())
            WatchNativeWindow();
        // The toolkit has written both names again just before telling the widget.
        else if (event->type() == QEvent::WindowTitleChange && native_ != nullptr)
            WriteLegacyWindowName(*native_);
    } else if (watched == native_ && event->type() == QEvent::Show) {
        BeforeMapping();
    }
    return QObject::eventFilter(watched, event);
}

void FrameHints::WatchNativeWindow() {
    QWindow* native = window_.windowHandle();
    if (native == nullptr || native == native_)
        return;
    native_ = native;
    native->installEventFilter(this);
}

void FrameHints::BeforeMapping() {
    // The native window's show event comes after the widget's (in which a message box takes its
    // final size) and just before the window is mapped, when a window manager still reads hints.
    ApplyHints();
    WriteLegacyWindowName(*native_);
    // The frame the manager will draw depends on the hints, so the window is placed after them.
    // A main window then keeps the place the user gives it; a dialog comes back at the centre.
    if (role_ == Role::OwnedDialog || !placed_)
        CenterFrameOnScreen(window_);
    placed_ = true;
}

void FrameHints::ApplyHints() const {
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr)
        return;
    const auto id = xcb_window_t(window_.winId());
    SetWindowType(connection, id, role_);
    AskCloseOnlyFrame(connection, id);
    if (role_ == Role::OwnedDialog)
        AddSkipStates(connection, id);
}

} // namespace platform
