/*
 * Turns the client's connection state into tool tip texts. Place formats host and port. Opening
 * and Connected describe an attempt and an open connection. Ended chooses a text from an Ending by
 * who closed it, whether a failure was told, and which socket event failed. It hands lookup,
 * connect, send and other failures to one helper each, which names common error codes and
 * otherwise uses the system's error text.
 */
#include "ConnectionHints.h"

#include "LineExchange.h"
#include "PeerAddressText.h"
#include "SystemLocale.h"
#include "TCustomWinSocket.h"

#include <cerrno>
#include <netdb.h>

namespace client {

using platform::SystemLocale;

QString ConnectionHints::Place(const QString& host, int port) {
    // A colon without a leading bracket marks a bare IPv6 literal: "2001:db8::10" with port 5000
    // gives "[2001:db8::10]:5000". Host names, IPv4 addresses and already bracketed hosts pass
    // unchanged.
    const bool bareIpv6 = host.contains(u':') && !host.startsWith(u'[');
    return (bareIpv6 ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QString ConnectionHints::Opening(const QString& place) {
    return QStringLiteral("正在连接 %1").arg(place);
}

QString ConnectionHints::Connected(const platform::TCustomWinSocket& socket) {
    return QStringLiteral("已连接服务器 %1 · %2")
        .arg(platform::PeerAddressText(socket), common::CodeSetNote(socket));
}

QString ConnectionHints::Ended(const Ending& ending) {
    // Checked first, so a disconnect by the user is told as such even when a failure was recorded.
    if (ending.byUser)
        return QStringLiteral("你断开了与服务器 %1 的连接").arg(ending.place);
    // With no failure told, wasOpen separates a close by the server from an attempt that never got
    // going.
    if (!ending.failure.told)
        return ending.wasOpen ? QStringLiteral("服务器 %1 关闭了连接").arg(ending.place)
                              : QStringLiteral("未能开始连接 %1").arg(ending.place);
    switch (ending.failure.event) {
    case platform::eeLookup:
        return LookupFailed(ending);
    case platform::eeConnect:
        return AttemptFailed(ending);
    case platform::eeSend:
        return SendFailed(ending);
    // eeReceive and any other event go to ConnectionFailed, which tells receive apart itself.
    default:
        return ConnectionFailed(ending);
    }
}

QString ConnectionHints::LookupFailed(const Ending& ending) {
    // These codes are getaddrinfo's EAI values rather than errno, hence LookupErrorText in the
    // default case.
    switch (ending.failure.code) {
    case EAI_NONAME:
        return QStringLiteral("找不到主机“%1”").arg(ending.host);
    case EAI_NODATA:
        return QStringLiteral("主机“%1”没有可用的地址").arg(ending.host);
    case EAI_AGAIN:
        return QStringLiteral("暂时查不到主机“%1”：域名服务器没有回应").arg(ending.host);
    default:
        return QStringLiteral("查找主机“%1”失败：%2")
            .arg(ending.host, SystemLocale::LookupErrorText(ending.failure.code));
    }
}

QString ConnectionHints::AttemptFailed(const Ending& ending) {
    QString why;
    switch (ending.failure.code) {
    case ECONNREFUSED:
        why = QStringLiteral("%1 拒绝连接：那里没有服务器在监听这个端口").arg(ending.place);
        break;
    case ETIMEDOUT:
        why = QStringLiteral("%1 在%2秒内没有应答")
                  .arg(ending.place, QString::number(ending.timeoutMs / 1000.0));
        break;
    case ENETUNREACH:
        why = QStringLiteral("网络不通，到不了 %1").arg(ending.place);
        break;
    case EHOSTUNREACH:
        why = QStringLiteral("到不了主机 %1：主机不可达").arg(ending.place);
        break;
    default:
        why = QStringLiteral("连接 %1 失败：%2")
                  .arg(ending.place, SystemLocale::ErrorText(ending.failure.code));
    }
    // Added only when several addresses were tried; 3 gives "（3个地址都试过了）".
    if (ending.addressesTried > 1)
        why += QStringLiteral("（%1个地址都试过了）").arg(ending.addressesTried);
    return why;
}

QString ConnectionHints::ConnectionFailed(const Ending& ending) {
    // Tested before the event, so a reset is told as a reset whichever event brought it here.
    if (ending.failure.code == ECONNRESET)
        return QStringLiteral("服务器 %1 重置了连接").arg(ending.place);
    const QString system = SystemLocale::ErrorText(ending.failure.code);
    if (ending.failure.event == platform::eeReceive)
        return QStringLiteral("从服务器 %1 接收失败：%2").arg(ending.place, system);
    return QStringLiteral("与服务器 %1 的连接出错：%2").arg(ending.place, system);
}

QString ConnectionHints::SendFailed(const Ending& ending) {
    // The socket layer's own bound on what waits for a server that has stopped reading.
    if (ending.failure.code == ENOBUFS)
        return QStringLiteral("向服务器 %1 发送失败：服务器不再接收，待发的数据已超过 %2 MiB")
            .arg(ending.place)
            .arg(platform::TCustomWinSocket::kSendQueueLimit / (1024 * 1024));
    return QStringLiteral("向服务器 %1 发送失败：%2")
        .arg(ending.place, SystemLocale::ErrorText(ending.failure.code));
}

} // namespace client
