/*
 * Blocking xcb helpers: each one sends a request and waits for its reply at once, with no error
 * pointer. A failed request therefore gives a null reply, and the caller sees XCB_ATOM_NONE,
 * XCB_WINDOW_NONE or an empty list. Property reads share GetProperty's offset and length limit.
 */
#include "X11Properties.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::x11 {

namespace {

// Replies are allocated by libxcb with malloc.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// Held this way, a reply is freed on every return path, including the early returns on a wrong
// type or format.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// Long enough for every list and name these programs read (atoms, extents, window names).
constexpr std::uint32_t kMaxPropertyWords = 1024;

ReplyPtr<xcb_get_property_reply_t> GetProperty(xcb_connection_t* connection, xcb_window_t window,
                                               xcb_atom_t property, xcb_atom_t type) {
    // Reads up to kMaxPropertyWords 32-bit units from offset 0 without deleting the property; a
    // longer value comes back cut at that limit, because the rest is never asked for.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, type, 0, kMaxPropertyWords);
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

} // namespace

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_atom_t> Atoms(xcb_connection_t* connection, std::initializer_list<const char*> names) {
    QList<xcb_atom_t> atoms;
    for (const char* name : names) {
        const xcb_atom_t atom = Atom(connection, name);
        // A failed lookup is skipped, so the list can be shorter than names and its positions need
        // not match theirs.
        if (atom != XCB_ATOM_NONE)
            atoms.append(atom);
    }
    return atoms;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    const ReplyPtr<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply != nullptr ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

QList<std::uint32_t> Values32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                              xcb_atom_t type) {
    const auto reply = GetProperty(connection, window, property, type);
    // A property of another type comes back with its own type and no value, hence the type check;
    // format 32 makes the byte length a multiple of four, so 12 bytes give 3 values.
    if (reply == nullptr || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QList<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

void SetValues32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QList<std::uint32_t>& values) {
    // The count is in 32-bit items, not bytes; REPLACE drops the old value, and nothing is flushed
    // here.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        std::uint32_t(values.size()), values.constData());
}

QByteArray Bytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const auto reply = GetProperty(connection, window, property, type);
    if (reply == nullptr || reply->type != type || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool ManagerSupports(xcb_connection_t* connection, xcb_window_t root, const char* name) {
    const xcb_atom_t wanted = Atom(connection, name);
    return wanted != XCB_ATOM_NONE &&
           Values32(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(wanted);
}

void SendToManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t message,
                   const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = message;
    std::memcpy(event.data.data32, data, sizeof data);
    // Sent to the root with the substructure masks EWMH names; the flush sends it now, as no reply
    // follows to push it out.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace platform::x11
