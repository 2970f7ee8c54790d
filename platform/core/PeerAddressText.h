#pragma once

#include <QString>

namespace platform {

class TCustomWinSocket;

// How a connection's peer is shown to the user: "a.b.c.d:port" for IPv4 (also for an IPv4 peer
// that reached a listener on both families), "[addr]:port" for IPv6, so that the port never reads
// as part of the address.
QString PeerAddressText(const TCustomWinSocket& socket);

} // namespace platform
