#include "ClientNames.h"

#include "TCustomWinSocket.h"

namespace server {

QString ClientNames::Address(const platform::TCustomWinSocket& socket) {
    return QStringLiteral("%1:%2").arg(socket.RemoteAddress()).arg(socket.RemotePort());
}

QString ClientNames::ListName(int number) {
    return QStringLiteral("Client Socket%1").arg(number);
}

QString ClientNames::Sender(const QString& listName, const platform::TCustomWinSocket& socket) {
    return listName + QStringLiteral(" · ") + Address(socket);
}

QString ClientNames::SentTo(qsizetype clients) {
    return clients == 1 ? QStringLiteral("Sent to 1 client")
                        : QStringLiteral("Sent to %1 clients").arg(clients);
}

} // namespace server
