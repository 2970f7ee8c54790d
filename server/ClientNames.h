#pragma once

#include <QString>

namespace platform {
class TCustomWinSocket;
}

namespace server {

// The words the window uses for a client: in its list, in the list's tool tip, and in the facts of
// the log's entries, so that all three always say the same.
class ClientNames {
public:
    // The client's address and port, "192.168.1.20:51234".
    static QString Address(const platform::TCustomWinSocket& socket);
    // The list's tool tip: the address and the code set its texts go in,
    // "192.168.1.20:51234 · 编码：GB18030".
    static QString ToolTip(const platform::TCustomWinSocket& socket);
    // The name the list shows for the client accepted as the number-th, "Client Socket3".
    static QString ListName(int number);
    // Whom a received entry is from: "Client Socket3 · 192.168.1.20:51234".
    static QString Sender(const QString& listName, const platform::TCustomWinSocket& socket);
    // Whom a sent entry went to: "发送给3个客户机".
    static QString SentTo(qsizetype clients);
};

} // namespace server
