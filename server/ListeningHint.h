#pragma once

#include <QString>

namespace server {

// The status line's tool tip while the server listens: what to tell the clients. The host's name
// and every address with the port by which a client on another machine can connect, IPv4 first:
// "本机：pc-7；本机地址：192.168.1.20:5555, [2001:db8::20]:5555". Read afresh at each call.
class ListeningHint {
public:
    static QString Of(int port);
};

} // namespace server
