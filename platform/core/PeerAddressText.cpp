/*
 * Formats a socket's remote address and port, putting brackets around an address that contains
 * colons.
 */
#include "PeerAddressText.h"

#include "TCustomWinSocket.h"

namespace platform {

QString PeerAddressText(const TCustomWinSocket& socket) {
    const QString host = socket.RemoteAddress();
    const QString port = QString::number(socket.RemotePort());
    // Only IPv6 text contains colons, which would otherwise run into the port's.
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(host, port);
    return QStringLiteral("%1:%2").arg(host, port);
}

} // namespace platform
