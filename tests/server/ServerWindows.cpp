/*
 * Drives the server's windows as a user would. It shows the main window, opens the port dialog
 * through the listen button, connects raw clients, and reads back the client list, the status bar
 * and the port. WithDialog queues a zero-delay timer before it runs the trigger, so that the check
 * runs inside the dialog's modal loop; ListenThroughDialog and Listen build on it.
 */
#include "ServerWindows.h"

#include "TServerSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

ServerWindows::ServerWindows() {
    Form1.show();
    if (!QTest::qWaitForWindowExposed(&Form1))
        qWarning("the server window was not exposed");
}

bool ServerWindows::WithDialog(const std::function<void()>& trigger, const std::function<void()>& inside) {
    bool shown = false;
    // Fires inside the dialog's modal loop, or after the trigger when no dialog showed.
    QTimer::singleShot(0, &Form2, [&] {
        // Form2 must be the active modal widget, not merely visible, to count as shown.
        shown = Form2.isVisible() && QApplication::activeModalWidget() == &Form2;
        if (shown)
            inside();
        Form2.hide(); // ends the modal showing whatever happened inside
    });
    trigger();
    // Lets the queued timer run when the trigger returned without entering a modal loop, so it
    // does not fire during a later step.
    QCoreApplication::processEvents();
    return shown;
}

bool ServerWindows::ListenThroughDialog(const QString& portText) {
    bool closedByOk = false;
    WithDialog([this] { QTest::mouseClick(Form1.ListemSB, Qt::LeftButton); },
               [&] {
                   Form2.Edit1->clear();
                   QTest::keyClicks(Form2.Edit1, portText);
                   QTest::mouseClick(Form2.Button1, Qt::LeftButton);
                   // The dialog being hidden after OK is the sign that it accepted the port text.
                   closedByOk = !Form2.isVisible();
               });
    return closedByOk;
}

std::uint16_t ServerWindows::Listen() {
    // Port 0 asks the system for any free port, and ListeningPort then reads which one was given.
    if (!ListenThroughDialog(QStringLiteral("0")))
        qWarning("the port dialog stayed open");
    return ListeningPort();
}

testsupport::PosixPeer ServerWindows::ConnectClient() {
    // The listed clients are counted first, so the wait below looks for exactly one more.
    const int listed = Form1.RootNode->childCount();
    auto peer = testsupport::PosixPeer::Connect(ListeningPort());
    // Waits up to 5 s while processing events, which lets the server accept and list the new
    // connection.
    if (!QTest::qWaitFor([&] { return Form1.RootNode->childCount() == listed + 1; }, 5000))
        qWarning("the server did not list the new client");
    return peer;
}

QStringList ServerWindows::ClientEntries() const {
    QStringList names;
    for (int i = 0; i < Form1.RootNode->childCount(); ++i)
        names.append(Form1.RootNode->child(i)->text(0));
    return names;
}

QString ServerWindows::Status() const {
    return Form1.StatusBar1->SimpleText();
}

std::uint16_t ServerWindows::ListeningPort() const {
    return std::uint16_t(Form1.ServerSocket1->LocalPort());
}
