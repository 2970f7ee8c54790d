#include "ClientWindows.h"

#include "InsideModal.h"
#include "TMemo.h"
#include "TSpeedButton.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace testsupport {

ClientWindows::ClientWindows(BoxRecorder* sharedBoxes)
    : ownBoxes_(sharedBoxes == nullptr ? std::make_unique<BoxRecorder>() : nullptr)
    , boxes(sharedBoxes == nullptr ? *ownBoxes_ : *sharedBoxes) {
    Form1.show();
}

bool ClientWindows::WithDialog(const std::function<void()>& trigger, const std::function<void()>& inside) {
    return InsideModal(Form2, trigger, inside);
}

void ClientWindows::ConnectThroughDialog(const QString& host, const QString& port) {
    const bool shown = WithDialog([this] { Form1.SpeedButton1->click(); },
                                  [&] {
                                      Form2.Edit1->setText(host);
                                      Form2.Edit2->setText(port);
                                      QTest::mouseClick(Form2.Button1, Qt::LeftButton);
                                  });
    QVERIFY2(shown, "the connection dialog did not show");
}

PosixPeer ClientWindows::ConnectTo(PosixListener& listener) {
    ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(listener.Port()));
    PosixPeer peer = listener.Accept();
    [&] { QTRY_COMPARE(Form1.ConnectionState(), ClientState::Connected); }();
    return peer;
}

void ClientWindows::TypeLineAndEnter(const QString& line) {
    Form1.Memo2->moveCursor(QTextCursor::End);
    Form1.Memo2->insertPlainText(line);
    QTest::keyClick(Form1.Memo2, Qt::Key_Return);
}

} // namespace testsupport
