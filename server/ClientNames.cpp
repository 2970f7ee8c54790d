/*
 * Builds the texts the window shows for a client; ToolTip and Sender both start from Address, so
 * the list's tool tip and the log entries always name one address.
 */
#include "ClientNames.h"

#include "LineExchange.h"
#include "PeerAddressText.h"
#include "TCustomWinSocket.h"

namespace server {

QString ClientNames::Address(const platform::TCustomWinSocket& socket) {
    return platform::PeerAddressText(socket);
}

QString ClientNames::ToolTip(const platform::TCustomWinSocket& socket) {
    // Recomputed at each call, which is why TForm1::ShowCodeSet calls it again after each read and
    // compares.
    return Address(socket) + QStringLiteral(" · ") + common::CodeSetNote(socket);
}

QString ClientNames::ListName(int number) {
    return QStringLiteral("Client Socket%1").arg(number);
}

QString ClientNames::Sender(const QString& listName, const platform::TCustomWinSocket& socket) {
    return listName + QStringLiteral(" · ") + Address(socket);
}

QString ClientNames::SentTo(qsizetype clients) {
    return QStringLiteral("发送给%1个客户机").arg(clients);
}

} // namespace server
