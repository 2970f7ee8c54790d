/*
 * Builds the listening tool tip from the host name and the local addresses, each joined with the
 * port; when the addresses cannot be read, the system's error text stands in for the list.
 */
#include "ListeningHint.h"

#include "LocalAddresses.h"
#include "SystemLocale.h"

#include <QStringList>

namespace server {

namespace {

const QString kHostName = QStringLiteral("本机：%1；");
const QString kAddresses = QStringLiteral("本机地址：%1");
const QString kNoAddress = QStringLiteral("无");
const QString kUnreadable = QStringLiteral("读不出（%1）");
const QString kSeparator = QStringLiteral(", ");

QString AddressesWithPort(const platform::LocalAddresses& local, int port) {
    // A nonzero error wins over any addresses that came with it.
    if (local.error != 0)
        return kUnreadable.arg(platform::SystemLocale::ErrorText(local.error));
    if (local.addresses.isEmpty())
        return kNoAddress;
    QStringList places;
    for (const QString& address : local.addresses)
        places.append(platform::LocalAddresses::WithPort(address, port));
    return places.join(kSeparator);
}

} // namespace

QString ListeningHint::Of(int port) {
    const QString host = platform::LocalAddresses::HostName();
    // An empty host name drops the host part, leaving only the address part.
    const QString named = host.isEmpty() ? QString() : kHostName.arg(host);
    return named + kAddresses.arg(AddressesWithPort(platform::LocalAddresses::Read(), port));
}

} // namespace server
