#pragma once

#include "SocketTypes.h"

#include <QString>
#include <cstddef>

namespace platform {
class TCustomWinSocket;
}

namespace client {

// The status line's tool tip: where the connection goes and in which code set, and why the last
// attempt or connection ended. The status line itself keeps its few fixed texts.
class ConnectionHints {
public:
    // A failure the socket layer told through the error event.
    struct Failure {
        bool told = false;
        platform::TErrorEvent event = platform::eeGeneral;
        int code = 0;
    };
    // How the last attempt or connection ended.
    struct Ending {
        Failure failure;
        bool byUser = false;
        bool wasOpen = false;
        // The host as typed, and where the connection went: the server's address and port once
        // open, else the host and port as typed.
        QString host;
        QString place;
        // How many of the host's addresses the attempts reached, and the time they had together.
        std::size_t addressesTried = 0;
        int timeoutMs = 0;
    };

    // "192.168.1.10:5000", "[2001:db8::10]:5000", "chat.example.org:5000".
    static QString Place(const QString& host, int port);
    static QString Opening(const QString& place);
    static QString Connected(const platform::TCustomWinSocket& socket);
    static QString Ended(const Ending& ending);

private:
    static QString LookupFailed(const Ending& ending);
    static QString AttemptFailed(const Ending& ending);
    static QString ConnectionFailed(const Ending& ending);
    static QString SendFailed(const Ending& ending);
};

} // namespace client
