#pragma once

#include "PosixPeer.h"
#include "WindowsFixture.h"
#include "server/Unit1.h"
#include "server/Unit2.h"

#include <QStringList>
#include <cstdint>
#include <functional>

namespace platform {
class TCustomWinSocket;
}

namespace testsupport {

// The server's two windows, built as its main block builds them and shown, with every message box
// recorded instead of shown. Each test builds its own.
class ServerWindows : public WindowsFixture {
public:
    using SocketObserver = std::function<void(platform::TCustomWinSocket*)>;

    explicit ServerWindows(BoxRecorder* sharedBoxes = nullptr);

    // Runs trigger, a command that may show the port dialog modally; if it does, runs inside
    // within the modal showing, then hides the dialog if it is still open so the test goes on.
    // True when the dialog showed modally.
    bool WithDialog(const std::function<void()>& trigger, const std::function<void()>& inside);
    // Opens the port dialog with "Listen", types the text and presses "OK", as the user would.
    // True when "OK" closed the dialog.
    bool ListenThroughDialog(const QString& portText);
    // Listens on a port the system chooses and returns it; fails the test when it cannot.
    std::uint16_t Listen();
    // Connects a peer and waits until the window lists it; fails the test when it does not.
    PosixPeer ConnectClient();

    // The observer runs after the window has handled each accepted connection, or each read.
    void OnEachAccept(SocketObserver observer);
    void OnEachRead(SocketObserver observer);

    QStringList ClientEntries() const;
    QString Status() const;
    std::uint16_t ListeningPort() const;

    server::TForm1 Form1;
    server::TForm2 Form2{Form1};
};

} // namespace testsupport
