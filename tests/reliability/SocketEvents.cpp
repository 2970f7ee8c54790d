/*
 * Hooks lambdas onto the handlers of a listener or a client. They count connects and disconnects,
 * append each event to the log, and gather the text that was read. The lambdas capture this, so
 * the SocketEvents must outlive every event of the sockets it is attached to.
 */
#include "SocketEvents.h"

#include "LineExchange.h"
#include "TClientSocket.h"
#include "TServerSocket.h"

void SocketEvents::Receive(platform::TCustomWinSocket* socket) {
    const QString text = common::ReadPendingText(socket);
    received += text;
    // A read notification that yields no text is counted rather than ignored, so a test can
    // require that none occur.
    emptyReads += text.isEmpty() ? 1 : 0;
}

void SocketEvents::Attach(platform::TServerSocket& server) {
    server.OnAccept = [this](platform::TCustomWinSocket*) {
        ++opened;
        log.append(QStringLiteral("connect"));
    };
    server.OnClientRead = [this](platform::TCustomWinSocket* socket) { Receive(socket); };
    server.OnClientDisconnect = [this](platform::TCustomWinSocket*) {
        ++closed;
        log.append(QStringLiteral("disconnect"));
    };
}

void SocketEvents::Attach(platform::TClientSocket& client) {
    client.OnConnect = [this](platform::TCustomWinSocket*) {
        ++opened;
        log.append(QStringLiteral("connect"));
    };
    client.OnRead = [this](platform::TCustomWinSocket* socket) { Receive(socket); };
    client.OnError = [this](platform::TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        log.append(QStringLiteral("error %1 %2").arg(int(event)).arg(code));
        // The kind and the code are logged before the code is set to 0, which suppresses the
        // failure.
        code = 0;
    };
    client.OnDisconnect = [this](platform::TCustomWinSocket*) {
        ++closed;
        log.append(QStringLiteral("disconnect"));
    };
}
