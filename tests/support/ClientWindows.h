#pragma once

#include "PosixPeer.h"
#include "WindowsFixture.h"
#include "client/Unit1.h"
#include "client/Unit2.h"

#include <QString>
#include <functional>

namespace platform {
class TCustomWinSocket;
}

namespace testsupport {

using ClientState = client::TForm1::TConnectionState;

// The client's two windows as the program builds them: the main window shown, its connection
// dialog hidden, and every message box recorded instead of shown. Each test builds its own.
class ClientWindows : public WindowsFixture {
public:
    explicit ClientWindows(BoxRecorder* sharedBoxes = nullptr);

    // Runs trigger, a command that may show the connection dialog modally; if it does, runs
    // inside within the modal showing, then hides the dialog if it is still open so the test goes
    // on. True when the dialog showed modally.
    bool WithDialog(const std::function<void()>& trigger, const std::function<void()>& inside);
    // Does what the user does: "Connect", the host and port typed into the dialog, "OK".
    void ConnectThroughDialog(const QString& host, const QString& port);
    // Connects to the listener and waits until both ends see the connection.
    PosixPeer ConnectTo(PosixListener& listener);
    // Types the line at the end of the send box, as an input method delivers Chinese text, and
    // presses Enter.
    void TypeLineAndEnter(const QString& line);

    // The observer runs after the window has handled each read.
    void OnEachRead(std::function<void(platform::TCustomWinSocket*)> observer);

    bool Connected() const { return Form1.ConnectionState() == ClientState::Connected; }

    client::TForm1 Form1;
    client::TForm2 Form2{Form1};
};

} // namespace testsupport
