#pragma once

#include "BoxRecorder.h"
#include "PosixPeer.h"
#include "TClientSocket.h"
#include "TLabel.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"
#include "client/Unit1.h"
#include "client/Unit2.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace clienttest {

using State = client::TForm1::TConnectionState;

// A client as the program builds it: the main window shown, its connection dialog hidden, and
// every message box recorded instead of shown.
struct ClientFixture {
    testsupport::BoxRecorder boxes;
    client::TForm1 form;
    client::TForm2 dialog{form};

    ClientFixture() { form.show(); }

    // Does what the user does: "Connect", the host and port typed into the dialog, "OK". The
    // dialog runs modally, so the typing and the click happen from inside its loop.
    void ConnectThroughDialog(const QString& host, const QString& port) {
        QTimer::singleShot(0, &dialog, [this, host, port] {
            QVERIFY(dialog.isVisible());
            dialog.Edit1->setText(host);
            dialog.Edit2->setText(port);
            dialog.Button1->click();
        });
        form.SpeedButton1->click();
    }

    // Connects to the listener and waits until both ends see the connection.
    testsupport::PosixPeer ConnectTo(testsupport::PosixListener& listener) {
        ConnectThroughDialog(QStringLiteral("127.0.0.1"), QString::number(listener.Port()));
        testsupport::PosixPeer peer = listener.Accept();
        [&] { QTRY_COMPARE(form.ConnectionState(), State::Connected); }();
        return peer;
    }
};

} // namespace clienttest
