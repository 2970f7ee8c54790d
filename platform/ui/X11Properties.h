#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <initializer_list>
#include <xcb/xcb.h>

// Reading and writing the X properties through which a program and its window manager talk
// (ICCCM, EWMH), on the toolkit's own display connection.
namespace platform::x11 {

// The toolkit's display connection, or nullptr when the program does not run on X11 (the tests'
// offscreen platform).
xcb_connection_t* Connection();

// The atom of a name, or XCB_ATOM_NONE when the server does not answer.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name);

// The atoms of the names that the server knows, in the order given.
QList<xcb_atom_t> Atoms(xcb_connection_t* connection, std::initializer_list<const char*> names);

// The root window of the screen the window is on; XCB_WINDOW_NONE when the window is gone.
xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window);

// The 32-bit values of a property of the given type; none when it is unset, of another type or
// cannot be read.
QList<std::uint32_t> Values32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                              xcb_atom_t type);

void SetValues32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QList<std::uint32_t>& values);

// The bytes of an 8-bit property of the given type; empty when it is unset or of another type.
QByteArray Bytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// Whether the running window manager lists the hint or message in _NET_SUPPORTED on the root.
bool ManagerSupports(xcb_connection_t* connection, xcb_window_t root, const char* name);

// Sends a client message about window to the window manager, as EWMH asks: to the root, for the
// manager's substructure redirect.
void SendToManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t message,
                   const std::uint32_t (&data)[5]);

} // namespace platform::x11
