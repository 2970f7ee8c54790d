#pragma once

#include "SocketTypes.h"

#include <QString>
#include <QStringList>

namespace platform {
class TClientSocket;
class TCustomWinSocket;
class TServerSocket;
} // namespace platform

// Records, in order, what a socket component reports to its handlers. Received text is read with
// the line exchange's ReadPendingText, as both programs read it.
class SocketEvents {
public:
    // Handlers for every event of the listener; OnClientError stays unassigned, as in the server.
    void Attach(platform::TServerSocket& server);
    // Handlers for every event of the connecting side; the error handler suppresses every failure,
    // as the client's does.
    void Attach(platform::TClientSocket& client);

    int opened = 0;
    int closed = 0;
    QString received;
    // Read notifications whose read gave no text: each one must take at least a byte.
    int emptyReads = 0;
    // "connect", "error <kind> <code>", "disconnect", in the order they came.
    QStringList log;

private:
    void Receive(platform::TCustomWinSocket* socket);
};
