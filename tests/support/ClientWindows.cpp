/*
 * Drives the client's main window and connection dialog the way a user does: clicking Connect,
 * typing the host and port, pressing OK, and typing lines into the send box. Dialog handling goes
 * through the fixture's InDialog. ConnectTo pairs the dialog with a PosixListener, so both ends of
 * the connection exist before it returns.
 */
#include "ClientWindows.h"

#include "TClientSocket.h"
#include "TMemo.h"
#include "TSpeedButton.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace testsupport {

ClientWindows::ClientWindows(BoxRecorder* sharedBoxes)
    : WindowsFixture(sharedBoxes) {
    ShowExposed(Form1, "client window");
}

bool ClientWindows::WithDialog(const std::function<void()>& trigger, const std::function<void()>& inside) {
    return InDialog(Form2, trigger, inside);
}

void ClientWindows::ConnectThroughDialog(const QString& host, const QString& port) {
    const bool shown = WithDialog([this] { Form1.SpeedButton1->click(); },
                                  [&] {
                                      TypeInto(Form2.Edit1, host);
                                      TypeInto(Form2.Edit2, port);
                                      QTest::mouseClick(Form2.Button1, Qt::LeftButton);
                                  });
    if (!shown)
        Fail(QStringLiteral("the connection dialog did not show"));
}

PosixPeer ClientWindows::ConnectTo(PosixListener& listener) {
    ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(listener.Port()));
    // Accept takes the client's connection on the test's side, and the client's own state is
    // checked after that.
    PosixPeer peer = listener.Accept();
    // QTRY_COMPARE expands to a bare return on failure, which needs a function returning void.
    // That is why it sits in an immediately called lambda inside a function that returns a peer.
    [&] { QTRY_COMPARE(Form1.ConnectionState(), ClientState::Connected); }();
    return peer;
}

void ClientWindows::TypeLineAndEnter(const QString& line) {
    // Moving the cursor to the end first puts the line after any text already in the box.
    Form1.Memo2->moveCursor(QTextCursor::End);
    Form1.Memo2->insertPlainText(line);
    QTest::keyClick(Form1.Memo2, Qt::Key_Return);
}

void ClientWindows::OnEachRead(std::function<void(platform::TCustomWinSocket*)> observer) {
    AfterEach(Form1.ClientSocket1->OnRead, std::move(observer));
}

} // namespace testsupport
