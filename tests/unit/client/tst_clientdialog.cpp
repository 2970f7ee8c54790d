// The connection dialog: what "OK", "Cancel", the close control and the keys do, shown modally
// from the main window as the user opens it.
#include "ClientWindows.h"

#include "Loopback.h"
#include "TApplication.h"
#include "TLabel.h"
#include "TSpeedButton.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::ClientWindows;
using State = testsupport::ClientState;
using testsupport::PosixListener;
using testsupport::PosixPeer;

namespace {

// What became of the dialog while a command ran.
enum class Showing { NotShown, Closed, StillOpen };

using DialogAction = std::function<void(client::TForm2&)>;

// Runs the command (by default the menu's "Connect") and, if it shows the dialog modally, does
// `act` inside the dialog's loop. The dialog is then hidden from outside, so nothing blocks.
Showing RunWithDialog(ClientWindows& client, const DialogAction& act,
                      const std::function<void()>& command = {}) {
    Showing showing = Showing::NotShown;
    // WithDialog runs the command first, and calls the second lambda only once the dialog's modal
    // loop is running; if the command never shows the dialog, the lambda never runs and the result
    // stays NotShown.
    client.WithDialog(
        command ? command : [&] { client.Form1.Connect1->trigger(); },
        [&] {
            act(client.Form2);
            // Visibility has to be read here, straight after act, because once this lambda returns
            // the dialog is hidden from outside in every case; a button or close that ended the
            // loop reads as Closed, anything else as StillOpen.
            showing = client.Form2.isVisible() ? Showing::StillOpen : Showing::Closed;
        });
    return showing;
}

} // namespace

// QFETCH and the data tables carry column values in QVariant, so both enums must be declared as
// metatypes before they can be columns.
Q_DECLARE_METATYPE(Showing)
Q_DECLARE_METATYPE(State)

class tst_ClientDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    void ok_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port"); // "listener" stands for the test listener's port
        // True means the client is already connected to the listener before the dialog is opened.
        QTest::addColumn<bool>("connectedBefore");
        // The exact texts of the message boxes shown during the command, in order; an empty list
        // means no box at all.
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<Showing>("showing");
        QTest::addColumn<State>("after");

        const QString local = QStringLiteral("127.0.0.1");
        const QStringList none;
        // Used by every row with an empty host or port; in those rows the dialog still closes and
        // the client stays Idle.
        const QStringList empty{QStringLiteral("主机号和端口号不能为空！")};
        // Used for ports outside 0 to 65535; unlike the empty-entry message, the dialog stays open
        // after it.
        const QStringList range{QStringLiteral("端口号必须在0到65535之间！")};
        QTest::newRow("valid") << local << QStringLiteral("listener") << false << none << Showing::Closed
                               << State::Connected;
        QTest::newRow("host by name") << QStringLiteral("localhost") << QStringLiteral("listener") << false
                                      << none << Showing::Closed << State::Connected;
        QTest::newRow("empty host") << QString() << QStringLiteral("listener") << false << empty
                                    << Showing::Closed << State::Idle;
        QTest::newRow("empty port") << local << QString() << false << empty << Showing::Closed << State::Idle;
        QTest::newRow("both empty") << QString() << QString() << false << empty << Showing::Closed
                                    << State::Idle;
        // A port that is not a number gives a box quoting the entry itself, and the dialog stays
        // open.
        QTest::newRow("letters in port") << local << QStringLiteral("80a") << false
                                         << QStringList{QStringLiteral("'80a' is not a valid integer value.")}
                                         << Showing::StillOpen << State::Idle;
        QTest::newRow("port above range")
            << local << QStringLiteral("65536") << false << range << Showing::StillOpen << State::Idle;
        QTest::newRow("negative port")
            << local << QStringLiteral("-1") << false << range << Showing::StillOpen << State::Idle;
        // While connected, OK closes the dialog with no box even for a port that is not a number,
        // and the connection stays up.
        QTest::newRow("while connected")
            << local << QStringLiteral("not a port") << true << none << Showing::Closed << State::Connected;
    }

    void ok() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, connectedBefore);
        QFETCH(QStringList, boxes);
        QFETCH(Showing, showing);
        QFETCH(State, after);
        ClientWindows client;
        PosixListener listener;
        // A default-constructed peer holds no connection; it is replaced only in the
        // connected-before rows, and it keeps that connection alive until the end of the test.
        PosixPeer first;
        if (connectedBefore)
            first = client.ConnectTo(listener);
        // The row's placeholder becomes the listener's real port, so the entry text compared at
        // the end is that number.
        if (port == u"listener")
            port = QString::number(listener.Port());

        const Showing result = RunWithDialog(client, [&](client::TForm2& dialog) {
            dialog.Edit1->setText(host);
            dialog.Edit2->setText(port);
            // A real mouse click on OK, so the button's own click handling runs rather than a
            // direct call.
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        });

        QCOMPARE(result, showing);
        QCOMPARE(client.boxes.Texts(), boxes);
        for (const platform::ShownBox& box : client.boxes.boxes)
            QCOMPARE(box.caption, QStringLiteral("client"));
        // Only a new connection needs accepting: connected-before rows already hold theirs in
        // first, and rows that never connect must not block in Accept.
        PosixPeer second = after == State::Connected && !connectedBefore ? listener.Accept() : PosixPeer();
        // QTRY because the state can change after the dialog's loop has returned, once the
        // connection completes.
        QTRY_COMPARE(client.Form1.ConnectionState(), after);
        QCOMPARE(client.Form2.Edit1->text(), host); // OK never changes the entries
        QCOMPARE(client.Form2.Edit2->text(), port);
    }

    void cancelEmptiesEntries() {
        ClientWindows client;
        const Showing result = RunWithDialog(client, [](client::TForm2& dialog) {
            dialog.Edit1->setText(QStringLiteral("example.org"));
            dialog.Edit2->setText(QStringLiteral("80"));
            // Cancel both closes the dialog and empties its entries; the second showing below
            // checks the emptying.
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        });
        QCOMPARE(result, Showing::Closed);
        QCOMPARE(client.Form1.ConnectionState(), State::Idle);
        // The comparisons run only if the dialog shows again.
        const Showing again = RunWithDialog(client, [](client::TForm2& dialog) {
            QCOMPARE(dialog.Edit1->text(), QString());
            QCOMPARE(dialog.Edit2->text(), QString());
        });
        // StillOpen proves the second showing happened, so the two comparisons inside it really
        // ran.
        QCOMPARE(again, Showing::StillOpen);
    }

    void closeControlKeepsEntries() {
        ClientWindows client;
        const Showing result = RunWithDialog(client, [](client::TForm2& dialog) {
            dialog.Edit1->setText(QStringLiteral("example.org"));
            dialog.Edit2->setText(QStringLiteral("80"));
            // close() returns true when the close is accepted; unlike Cancel, it leaves both
            // entries as typed.
            QVERIFY(dialog.close());
        });
        QCOMPARE(result, Showing::Closed);
        const Showing again = RunWithDialog(client, [](client::TForm2& dialog) {
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("example.org"));
            QCOMPARE(dialog.Edit2->text(), QStringLiteral("80"));
        });
        QCOMPARE(again, Showing::StillOpen);
        // The close control never starts a connection.
        QCOMPARE(client.Form1.ConnectionState(), State::Idle);
    }

    void enterAndEscapeDoNothing() {
        ClientWindows client;
        const Showing result = RunWithDialog(client, [](client::TForm2& dialog) {
            dialog.Edit1->setText(QStringLiteral("127.0.0.1"));
            // No listener on this port, so the test relies on the state staying Idle and on no box
            // appearing.
            dialog.Edit2->setText(QString::number(testkit::FreePort()));
            // Neither button is default or auto-default (checked in layout), so Return in an entry
            // reaches no button, and Escape does not end the dialog either.
            for (QLineEdit* entry : {dialog.Edit1, dialog.Edit2}) {
                QTest::keyClick(entry, Qt::Key_Return);
                QTest::keyClick(entry, Qt::Key_Escape);
            }
        });
        QCOMPARE(result, Showing::StillOpen);
        QCOMPARE(client.Form1.ConnectionState(), State::Idle);
        QVERIFY(client.boxes.boxes.isEmpty());
    }

    void focusedButtonsTakeEnterAndSpace_data() {
        QTest::addColumn<bool>("onOk");
        QTest::addColumn<int>("key");
        QTest::addColumn<State>("after");
        QTest::newRow("Enter on OK") << true << int(Qt::Key_Return) << State::Connected;
        // Return and keypad Enter are separate keys, and each must work on the focused button.
        QTest::newRow("keypad Enter on OK") << true << int(Qt::Key_Enter) << State::Connected;
        QTest::newRow("Space on OK") << true << int(Qt::Key_Space) << State::Connected;
        QTest::newRow("Enter on Cancel") << false << int(Qt::Key_Return) << State::Idle;
        QTest::newRow("Space on Cancel") << false << int(Qt::Key_Space) << State::Idle;
    }

    void focusedButtonsTakeEnterAndSpace() {
        QFETCH(bool, onOk);
        QFETCH(int, key);
        QFETCH(State, after);
        ClientWindows client;
        PosixListener listener;
        const QString port = QString::number(listener.Port());

        const Showing result = RunWithDialog(client, [&](client::TForm2& dialog) {
            dialog.Edit1->setText(QStringLiteral("127.0.0.1"));
            dialog.Edit2->setText(port);
            QPushButton* button = onOk ? dialog.Button1 : dialog.Button2;
            // Keys go to the focused widget; with no default button, only focus lets Enter or
            // Space press this one.
            button->setFocus();
            QTest::keyClick(button, Qt::Key(key));
        });

        QCOMPARE(result, Showing::Closed);
        PosixPeer peer = after == State::Connected ? listener.Accept() : PosixPeer();
        QTRY_COMPARE(client.Form1.ConnectionState(), after);
        // After OK the port entry keeps the typed number; after Cancel it is empty.
        QCOMPARE(client.Form2.Edit2->text(), onOk ? port : QString()); // Cancel empties the entries
        QVERIFY(client.boxes.boxes.isEmpty());
    }

    void toolButtonOpensOnlyWhenNotConnected() {
        ClientWindows client;
        PosixListener listener;
        PosixPeer peer = client.ConnectTo(listener);
        const DialogAction nothing = [](client::TForm2&) {};
        // While connected, the tool button does not show the dialog at all, so the command returns
        // NotShown.
        QCOMPARE(RunWithDialog(client, nothing, [&] { client.Form1.SpeedButton1Click(); }),
                 Showing::NotShown);
        // The menu entry opens it in every state.
        QCOMPARE(RunWithDialog(client, nothing), Showing::StillOpen);
        // Showing the dialog from the menu and hiding it again leaves the existing connection up.
        QCOMPARE(client.Form1.ConnectionState(), State::Connected);
    }

    void layout() {
        ClientWindows client;
        client::TForm2& dialog = client.Form2;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置端口"));
        // The dialog's size is fixed exactly, unlike the labels below, which may grow.
        QCOMPARE(dialog.size(), QSize(420, 163));
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(dialog.parentWidget(), &client.Form1); // a dialog of the main window
        QCOMPARE(dialog.windowType(), Qt::Dialog);
        // Only the close control is offered: no minimize or maximize button.
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.GroupBox1->geometry(), QRect(0, 6, 418, 103));
        QCOMPARE(dialog.GroupBox1->title(), QStringLiteral("设置和服务器匹配的端口"));
        // The labels stand at their places; they may grow where a font needs the room.
        QCOMPARE(dialog.Label2->pos(), QPoint(108, 33));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("主机号："));
        QCOMPARE(dialog.Edit1->geometry(), QRect(165, 27, 127, 21));
        QCOMPARE(dialog.Label1->pos(), QPoint(108, 69));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("端口号："));
        QCOMPARE(dialog.Edit2->geometry(), QRect(165, 63, 127, 21));
        QCOMPARE(dialog.Panel1->geometry(), QRect(0, 111, 418, 52));
        QCOMPARE(dialog.Button1->geometry(), QRect(126, 18, 61, 19));
        QCOMPARE(dialog.Button1->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.Button2->geometry(), QRect(222, 18, 64, 19));
        QCOMPARE(dialog.Button2->text(), QStringLiteral("Cancel"));
        // No default button is what makes Return in an entry do nothing in
        // enterAndEscapeDoNothing.
        QVERIFY(!dialog.Button1->isDefault() && !dialog.Button1->autoDefault());
        QVERIFY(!dialog.Button2->isDefault() && !dialog.Button2->autoDefault());
        // Tab moves from the host entry straight to the port entry.
        QCOMPARE(dialog.Edit1->nextInFocusChain(), dialog.Edit2);
        QCOMPARE(dialog.Edit1->font().family(), QStringLiteral("宋体"));
        QCOMPARE(dialog.Edit1->font().pointSize(), 10);
        QVERIFY(dialog.Button1->font().bold());
        QCOMPARE(dialog.GroupBox1->font().family(), QStringLiteral("华文行楷"));
    }
};

// QTEST_MAIN creates the application object and runs each private slot in declaration order, each
// data slot just before its test.
QTEST_MAIN(tst_ClientDialog)
#include "tst_clientdialog.moc"
