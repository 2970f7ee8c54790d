// Started by the lookup tests under a locale of their choosing:
//   lookup_in_locale <port> <host, in UTF-8> [<bytes the test resolver answers for, in hex>]
// Connects to the host at port, where the resolver is to give 127.0.0.1, and sends "hello".
// Prints, one to a line, the outcome ("connect" or "error <kind> <code>"), then "asked <hex>"
// for each name the resolver was asked, as the bytes it was given. Without the third argument
// the system's own resolver answers.

#include "SystemSeams.h"
#include "TClientSocket.h"
#include "TCustomWinSocket.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGiveUpMs = 20000;

void Print(const QByteArray& line) {
    std::printf("%s\n", line.constData());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv); // sets the locale from the environment
    if (argc < 3)
        return 2;
    if (argc > 3)
        seams::SetAddresses(QByteArray::fromHex(argv[3]), {"127.0.0.1"});
    platform::TClientSocket client;
    client.OnConnect = [&](platform::TCustomWinSocket* socket) {
        Print("connect");
        socket->SendBuf("hello", 5);
        application.quit();
    };
    client.OnError = [](platform::TCustomWinSocket*, platform::TErrorEvent event, int& code) {
        Print(QByteArray("error ") + (event == platform::eeLookup ? "lookup " : "other ") +
              QByteArray::number(code));
        code = 0;
    };
    client.OnDisconnect = [&](platform::TCustomWinSocket*) { application.quit(); };
    client.SetHost(QString::fromUtf8(argv[2]));
    client.SetPort(std::atoi(argv[1]));
    client.SetActive(true);
    QTimer::singleShot(kGiveUpMs, &application, [] { Print("no outcome"); });
    QTimer::singleShot(kGiveUpMs, &application, &QCoreApplication::quit);
    application.exec();
    for (const QByteArray& name : seams::ResolverNames())
        Print("asked " + name.toHex());
    return 0;
}
