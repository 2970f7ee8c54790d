// A listener for tst_socketload's descriptor exhaustion case, run as a child process whose
// descriptor limit the test lowers from outside. It prints "port <n>" once listening and
// "accepted <count> <peer port>" after each accepted connection, "closed <count>" after each close, reads and
// drops what peers send, and ends at the end of its standard input.

#include "TCustomWinSocket.h"
#include "TServerSocket.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TServerSocket server;
    int accepted = 0;
    server.OnAccept = [&](platform::TCustomWinSocket* socket) {
        std::printf("accepted %d %d\n", ++accepted, socket->RemotePort());
        std::fflush(stdout);
    };
    int closed = 0;
    server.OnClientDisconnect = [&](platform::TCustomWinSocket*) {
        std::printf("closed %d\n", ++closed);
        std::fflush(stdout);
    };
    server.SetActive(true);
    std::printf("port %d\n", server.LocalPort());
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return app.exec();
}
