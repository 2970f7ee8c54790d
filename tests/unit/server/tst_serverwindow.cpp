// The server's main window and port dialog as the user meets them: the start-up state, the
// layout, the port dialog's answers, listening, and ending the program.
#include "ServerWindows.h"

#include "LabelInk.h"
#include "Loopback.h"

#include "TApplication.h"
#include "TLabel.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

using platform::ShownBox;
using testsupport::ServerWindows;

namespace {

// The status text the window shows once it listens; the tests append the port, so listening on
// 5000 is expected to read kListening + "5000".
const QString kListening = QStringLiteral("已经设置好端口!  端口号为 ");
// The only box expected when OK is pressed with an empty entry; a lone blank is not treated as
// empty (see the "blanks are text" row).
const QString kEmptyPort = QStringLiteral("端口号和不能为空！");
// Box text for entries that parse as integers but fall outside 0 to 65535, such as "65536" and
// "-1"; entries too large for 32 bits get the "not a valid integer" text instead.
const QString kPortRange = QStringLiteral("端口号必须在0到65535之间！");

// What the user sees after pressing a button of the port dialog.
struct DialogOutcome {
    QStringList boxes;
    bool dialogVisible;
    QString status;
    QString entry;
};

} // namespace

// Every slot builds its own ServerWindows, so no window, socket or box list carries over from one
// test to the next; each _data slot feeds rows to the slot of the same name, which reads them with
// QFETCH.
class tst_ServerWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any slot, so every window is built after the application is configured with
    // "server", the same text the port-in-use test expects as the box caption.
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void startUpState();
    void fixedFramesAndMenu();
    void tabMovesThroughTheControls();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void labelsShowTheirWholeTextFromTheTop_data();
    void labelsShowTheirWholeTextFromTheTop();
    void dialogShowsModallyFromBothCommands_data();
    void dialogShowsModallyFromBothCommands();
    void portDialogAnswers_data();
    void portDialogAnswers();
    void dialogKeepsTextBetweenShowings();
    void escapeAndEnterDoNothingInTheDialog();
    void focusedButtonsTakeEnterAndSpace_data();
    void focusedButtonsTakeEnterAndSpace();
    void whileListening_data();
    void whileListening();
    void portInUseIsReportedAndDialogStaysOpen();
    void endingTheProgramClosesEveryClient_data();
    void endingTheProgramClosesEveryClient();

private:
    DialogOutcome PressInDialog(ServerWindows& windows, const QString& typed, QPushButton* button);
};

void tst_ServerWindow::startUpState() {
    ServerWindows windows;
    const server::TForm1& form = windows.Form1;
    QCOMPARE(form.windowTitle(), QStringLiteral("Server应用程序"));
    QCOMPARE(form.Memo1->Text(), QString());
    QCOMPARE(form.Memo2->toPlainText(), QString());
    QCOMPARE(windows.Status(), QString());
    // The counter starts at 1, which matches the first client being listed as "Client Socket1" in
    // the tests that connect.
    QCOMPARE(form.ClientCounter, 1);
    QVERIFY(!form.ServerSocket1->Active());
    // Port 0 and an inactive socket: nothing listens until the port dialog or Listen() is used.
    QCOMPARE(form.ServerSocket1->Port(), 0);
    QCOMPARE(form.TreeView1->topLevelItemCount(), 1);
    // The tree's one top-level item is RootNode; clients are added under it as children, which is
    // where the families test reads their tool tips.
    QCOMPARE(form.RootNode, form.TreeView1->topLevelItem(0));
    QCOMPARE(form.RootNode->text(0), QStringLiteral("Computers"));
    QCOMPARE(form.RootNode->childCount(), 0);
    QVERIFY(!form.RootNode->icon(0).isNull());
    // The log can be scrolled and copied from, so it stays enabled (it is read-only instead).
    QVERIFY(form.Memo1->isEnabled());
    // At start-up the port dialog stays hidden and no message box has been raised.
    QVERIFY(!windows.Form2.isVisible());
    QVERIFY(windows.boxes.boxes.isEmpty());
}

void tst_ServerWindow::fixedFramesAndMenu() {
    ServerWindows windows;
    server::TForm1& form = windows.Form1;
    // The client area keeps 532 by 302 and starts right below the menu bar, so the menu's height
    // is added to the window rather than taken from the controls.
    QCOMPARE(form.centralWidget()->size(), QSize(532, 302));
    QCOMPARE(form.centralWidget()->y(), form.menuBar()->height());
    // Equal minimum and maximum sizes mean neither window can be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(windows.Form2.size(), QSize(376, 135));
    QCOMPARE(windows.Form2.minimumSize(), windows.Form2.maximumSize());
    // A dialog of the main window, which a window manager keeps above it.
    QCOMPARE(windows.Form2.parentWidget(), &form);
    QCOMPARE(windows.Form2.windowType(), Qt::Dialog);
    for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&windows.Form2)}) {
        QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }
    QCOMPARE(form.N1->title(), QStringLiteral("File(&F)"));
    // The File menu holds exactly these two actions, in this order and with no separator.
    QCOMPARE(form.N1->actions(), (QList<QAction*>{form.N2, form.ExitE1}));
    // The caption keeps the spelling "Listem" as the code has it; the & marks the mnemonic letter.
    QCOMPARE(form.N2->text(), QStringLiteral("Listem(&L)"));
    QCOMPARE(form.ExitE1->text(), QStringLiteral("Exit(&E)"));
}

void tst_ServerWindow::tabMovesThroughTheControls() {
    ServerWindows windows;
    server::TForm1& form = windows.Form1;
    // Focus is only meaningful once the window is active, so the tab checks wait for that first.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // TreeView1 is listed at both ends so that the last Tab checks the cycle wraps from Memo2 back
    // to the tree.
    const QList<QWidget*> order{form.TreeView1, form.Memo1, form.Memo2, form.TreeView1};
    QCOMPARE(QApplication::focusWidget(), order.first());
    for (qsizetype i = 1; i < order.size(); ++i) {
        // Tab is sent to whichever widget has focus now, so each step follows the chain rather
        // than a fixed widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // Backtab from the tree must wrap backwards to Memo2.
    QTest::keyClick(form.TreeView1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QCOMPARE(form.Memo2->toPlainText(), QString()); // Tab went on, it typed nothing
}

// Each row names a control by its key in the test's hash, with its rectangle relative to its
// parent, its text, font family and point size; ListemSB at (0, 2) lies inside ToolBar1, and the
// dialog's Label1 is keyed "Form2.Label1" because the main window also has a Label1.
void tst_ServerWindow::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("points");

    QTest::newRow("ToolBar1") << "ToolBar1" << QRect(0, 0, 532, 28) << ""
                              << "ItalicC" << 8;
    QTest::newRow("ListemSB") << "ListemSB" << QRect(0, 2, 67, 23) << "Listen"
                              << "ItalicC" << 8;
    QTest::newRow("ExitSB") << "ExitSB" << QRect(67, 2, 66, 23) << "Exit"
                            << "ItalicC" << 8;
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(133, 2, 60, 23) << "SendMeg"
                                  << "ItalicC" << 8;
    // Panel2 starts at y 30, below the 28-pixel toolbar, and Panel3 starts at x 222, so 222 + 310
    // = 532 fills the width.
    QTest::newRow("Panel2") << "Panel2" << QRect(0, 30, 220, 250) << ""
                            << "MS Sans Serif" << 8;
    QTest::newRow("Label2") << "Label2" << QRect(6, 6, 91, 11) << "登陆的计算机："
                            << "华文行楷" << 10;
    QTest::newRow("TreeView1") << "TreeView1" << QRect(0, 24, 217, 226) << ""
                               << "MS Sans Serif" << 8;
    QTest::newRow("Panel3") << "Panel3" << QRect(222, 30, 310, 250) << ""
                            << "MS Sans Serif" << 8;
    QTest::newRow("Label1") << "Label1" << QRect(9, 6, 91, 13) << "接收到的文本："
                            << "华文行楷" << 10;
    QTest::newRow("Memo1") << "Memo1" << QRect(6, 21, 300, 145) << ""
                           << "MS Sans Serif" << 8;
    QTest::newRow("Label3") << "Label3" << QRect(6, 171, 65, 14) << "发送信息："
                            << "华文行楷" << 10;
    QTest::newRow("Memo2") << "Memo2" << QRect(6, 186, 300, 64) << ""
                           << "MS Sans Serif" << 8;
    // 279 + 23 = 302, so the status bar ends at the bottom of the 532 by 302 client area.
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 279, 532, 23) << ""
                                << "MS Sans Serif" << 8;
    QTest::newRow("dialog GroupBox1") << "GroupBox1" << QRect(0, 6, 376, 91) << "设置通信端口"
                                      << "华文行楷" << 10;
    QTest::newRow("dialog Label1") << "Form2.Label1" << QRect(75, 36, 73, 16) << "输入端口号："
                                   << "华文行楷" << 10;
    QTest::newRow("dialog Edit1") << "Edit1" << QRect(153, 33, 120, 21) << ""
                                  << "Courier" << 10;
    QTest::newRow("dialog Panel1") << "Panel1" << QRect(0, 98, 376, 37) << ""
                                   << "MS Sans Serif" << 8;
    QTest::newRow("dialog Button1") << "Button1" << QRect(114, 9, 64, 19) << "OK"
                                    << "Tahoma" << 10;
    QTest::newRow("dialog Button2") << "Button2" << QRect(195, 9, 61, 19) << "Cancel"
                                    << "MS Sans Serif" << 10;
}

void tst_ServerWindow::controlsAtTheirPlaces() {
    QFETCH(QString, control);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    QFETCH(QString, font);
    QFETCH(int, points);
    ServerWindows windows;
    server::TForm1& f = windows.Form1;
    server::TForm2& d = windows.Form2;
    const QHash<QString, QWidget*> controls = {{"ToolBar1", f.ToolBar1},     {"ListemSB", f.ListemSB},
                                               {"ExitSB", f.ExitSB},         {"SpeedButton1", f.SpeedButton1},
                                               {"Panel2", f.Panel2},         {"Label2", f.Label2},
                                               {"TreeView1", f.TreeView1},   {"Panel3", f.Panel3},
                                               {"Label1", f.Label1},         {"Memo1", f.Memo1},
                                               {"Label3", f.Label3},         {"Memo2", f.Memo2},
                                               {"StatusBar1", f.StatusBar1}, {"GroupBox1", d.GroupBox1},
                                               {"Form2.Label1", d.Label1},   {"Edit1", d.Edit1},
                                               {"Panel1", d.Panel1},         {"Button1", d.Button1},
                                               {"Button2", d.Button2}};
    // An unknown key gives nullptr, which the next check turns into a failure instead of a crash.
    QWidget* widget = controls.value(control);
    QVERIFY(widget != nullptr);
    // Labels are checked by position and minimum size only; every other control must match its
    // rectangle exactly.
    if (qobject_cast<QLabel*>(widget) != nullptr) {
        // A label stands at its place; it may grow right and down where a font needs the room.
        QCOMPARE(widget->pos(), bounds.topLeft());
        QVERIFY(widget->width() >= bounds.width() && widget->height() >= bounds.height());
    } else {
        QCOMPARE(widget->geometry(), bounds);
    }
    QCOMPARE(widget->font().family(), font);
    QCOMPARE(widget->font().pointSize(), points);
    // Only labels and buttons have their text compared here; group boxes are checked by title
    // below, and edits, panels, trees and bars leave the text column unchecked.
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), text);
    // Push buttons must also be bold.
    if (qobject_cast<QPushButton*>(widget) != nullptr)
        QVERIFY(widget->font().bold());
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(group->title(), text);
}

void tst_ServerWindow::labelsShowTheirWholeTextFromTheTop_data() {
    QTest::addColumn<QString>("label");
    // One row per label, keyed as in the hash of the test below.
    for (const char* label : {"Label1", "Label2", "Label3", "Form2.Label1"})
        QTest::newRow(label) << label;
}

void tst_ServerWindow::labelsShowTheirWholeTextFromTheTop() {
    QFETCH(QString, label);
    ServerWindows windows;
    const QHash<QString, QLabel*> labels = {{"Label1", windows.Form1.Label1},
                                            {"Label2", windows.Form1.Label2},
                                            {"Label3", windows.Form1.Label3},
                                            {"Form2.Label1", windows.Form2.Label1}};
    // The helper's answer must be an empty string; any other text describes what is wrong with the
    // label's drawing and shows in the failure.
    QCOMPARE(testsupport::LabelDrawingProblem(*labels.value(label)), QString());
}

void tst_ServerWindow::dialogShowsModallyFromBothCommands_data() {
    QTest::addColumn<QString>("command");
    // Both the tool button and the menu entry must open the same modal dialog.
    QTest::newRow("Listen tool button") << "ListemSB";
    QTest::newRow("Listem menu entry") << "N2";
}

void tst_ServerWindow::dialogShowsModallyFromBothCommands() {
    QFETCH(QString, command);
    ServerWindows windows;
    // Picks the command by the row: a mouse click on the tool button or triggering the menu
    // action.
    const auto trigger = [&] {
        if (command == "ListemSB")
            QTest::mouseClick(windows.Form1.ListemSB, Qt::LeftButton);
        else
            windows.Form1.N2->trigger();
    };
    QString caption;
    QSize clientArea;
    // The body reads the caption and size while the dialog is up, then presses Cancel so that it
    // closes.
    const bool shown = windows.WithDialog(trigger, [&] {
        caption = windows.Form2.windowTitle();
        clientArea = windows.Form2.size();
        QTest::mouseClick(windows.Form2.Button2, Qt::LeftButton);
    });
    QVERIFY(shown);
    QCOMPARE(caption, QStringLiteral("设置端口号"));
    // The size seen while shown is the dialog's fixed 376 by 135.
    QCOMPARE(clientArea, QSize(376, 135));
    QVERIFY(!windows.Form2.isVisible());
}

void tst_ServerWindow::portDialogAnswers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("dialogVisible");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("entry");

    // A typed "<free>" stands for a port on which nothing listens.
    QTest::newRow("empty entry") << "" << true << QStringList{kEmptyPort} << true << false << "";
    // Text that is not a number is reported with the entry quoted, and the entry is kept for
    // correction.
    QTest::newRow("letters") << "abc" << true << QStringList{"'abc' is not a valid integer value."} << true
                             << false << "abc";
    // A single blank is not trimmed away: it is reported as an invalid integer, not as an empty
    // entry.
    QTest::newRow("blanks are text") << " " << true << QStringList{"' ' is not a valid integer value."}
                                     << true << false << " ";
    QTest::newRow("above the port range")
        << "65536" << true << QStringList{kPortRange} << true << false << "65536";
    QTest::newRow("negative") << "-1" << true << QStringList{kPortRange} << true << false << "-1";
    // 4294967297 does not fit in 32 bits, so it fails to parse at all, unlike "-1" or "65536",
    // which parse and then fail the range check.
    QTest::newRow("beyond 32 bits") << "4294967297" << true
                                    << QStringList{"'4294967297' is not a valid integer value."} << true
                                    << false << "4294967297";
    QTest::newRow("valid port") << "<free>" << true << QStringList{} << false << true << "<free>";
    // Port 0 is accepted and the system picks the port.
    QTest::newRow("port 0") << "0" << true << QStringList{} << false << true << "0";
    // Cancel hides the dialog without listening, even with a valid number typed, and clears the
    // entry.
    QTest::newRow("Cancel empties the entry") << "123" << false << QStringList{} << false << false << "";
}

void tst_ServerWindow::portDialogAnswers() {
    QFETCH(QString, typed);
    QFETCH(bool, pressOk);
    QFETCH(QStringList, boxes);
    QFETCH(bool, dialogVisible);
    QFETCH(bool, listening);
    QFETCH(QString, entry);
    // One free port is fetched and put into both typed and entry, so they name the same number.
    const QString freePort = QString::number(testkit::FreePort());
    typed.replace("<free>", freePort);
    entry.replace("<free>", freePort);

    ServerWindows windows;
    server::TForm2& dialog = windows.Form2;
    // Shown without exec, so the click returns at once and the checks below see the dialog as the
    // user left it.
    dialog.show(); // not modal here, so that the test can look at it afterwards
    QTest::keyClicks(dialog.Edit1, typed);
    QTest::mouseClick(pressOk ? dialog.Button1 : dialog.Button2, Qt::LeftButton);

    // Every box raised must match, in order; a row with no boxes expects none at all.
    QCOMPARE(windows.boxes.Texts(), boxes);
    QCOMPARE(dialog.isVisible(), dialogVisible);
    QCOMPARE(windows.Form1.ServerSocket1->Active(), listening);
    QCOMPARE(dialog.Edit1->text(), entry);
    // The status names the port a client must use: the system's choice for 0.
    const QString shownPort = typed == "0" ? QString::number(windows.ListeningPort()) : typed;
    QCOMPARE(windows.Status(), listening ? kListening + shownPort : QString());
    // Even when 0 was typed, the socket ends up on a real port, never 0.
    if (listening)
        QVERIFY(windows.ListeningPort() != 0);
    // A quoted text (an invalid integer) must come as an error box, while the empty-entry and
    // range texts come as plain boxes.
    if (!boxes.isEmpty())
        QCOMPARE(windows.boxes.boxes.first().kind,
                 boxes.first().startsWith("'") ? ShownBox::Kind::Error : ShownBox::Kind::Plain);
}

void tst_ServerWindow::dialogKeepsTextBetweenShowings() {
    ServerWindows windows;
    // Listening on "0" through the dialog leaves "0" in its entry.
    QVERIFY(windows.ListenThroughDialog(QStringLiteral("0")));
    QString offered;
    QVERIFY(windows.WithDialog([&] { windows.Form1.N2->trigger(); },
                               [&] {
                                   offered = windows.Form2.Edit1->text();
                                   QTest::mouseClick(windows.Form2.Button2, Qt::LeftButton);
                               }));
    // The successful OK kept the text, so reopening shows "0".
    QCOMPARE(offered, QStringLiteral("0"));
    QVERIFY(windows.WithDialog([&] { windows.Form1.N2->trigger(); },
                               [&] { offered = windows.Form2.Edit1->text(); }));
    // The Cancel in the previous showing cleared the entry, as in the "Cancel empties the entry"
    // row.
    QCOMPARE(offered, QString());
}

void tst_ServerWindow::escapeAndEnterDoNothingInTheDialog() {
    ServerWindows windows;
    bool openAfterKeys = false;
    QVERIFY(windows.WithDialog([&] { windows.Form1.N2->trigger(); },
                               [&] {
                                   // A valid port is typed first, so only the keys, not a bad
                                   // entry, can explain why nothing happens.
                                   QTest::keyClicks(windows.Form2.Edit1, QStringLiteral("0"));
                                   QTest::keyClick(windows.Form2.Edit1, Qt::Key_Return);
                                   QTest::keyClick(windows.Form2.Edit1, Qt::Key_Enter);
                                   QTest::keyClick(windows.Form2.Edit1, Qt::Key_Escape);
                                   // Escape is sent both to the entry and to the dialog itself, so
                                   // neither path may close it.
                                   QTest::keyClick(&windows.Form2, Qt::Key_Escape);
                                   // Read inside the body, while the dialog is still showing,
                                   // because that is the moment the keys acted on.
                                   openAfterKeys = windows.Form2.isVisible();
                               }));
    QVERIFY(openAfterKeys);
    QVERIFY(!windows.Form1.ServerSocket1->Active());
    QCOMPARE(windows.Form2.Edit1->text(), QStringLiteral("0"));
}

// Enter, keypad Enter and Space press whichever button has focus: OK listens on 0 and keeps the
// entry, Cancel closes without listening and clears it.
void tst_ServerWindow::focusedButtonsTakeEnterAndSpace_data() {
    QTest::addColumn<bool>("onOk");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Enter on OK") << true << int(Qt::Key_Return) << true << "0";
    QTest::newRow("keypad Enter on OK") << true << int(Qt::Key_Enter) << true << "0";
    QTest::newRow("Space on OK") << true << int(Qt::Key_Space) << true << "0";
    QTest::newRow("Enter on Cancel") << false << int(Qt::Key_Return) << false << "";
    QTest::newRow("Space on Cancel") << false << int(Qt::Key_Space) << false << "";
}

void tst_ServerWindow::focusedButtonsTakeEnterAndSpace() {
    QFETCH(bool, onOk);
    QFETCH(int, key);
    QFETCH(bool, listening);
    QFETCH(QString, entry);
    ServerWindows windows;
    server::TForm2& dialog = windows.Form2;
    bool openAfterKey = true;
    QVERIFY(windows.WithDialog([&] { windows.Form1.N2->trigger(); },
                               [&] {
                                   QTest::keyClicks(dialog.Edit1, QStringLiteral("0"));
                                   QPushButton* button = onOk ? dialog.Button1 : dialog.Button2;
                                   // Focus is needed because, as the previous test shows, Enter
                                   // typed in the entry does nothing.
                                   button->setFocus();
                                   QTest::keyClick(button, Qt::Key(key));
                                   openAfterKey = dialog.isVisible();
                               }));
    QVERIFY(!openAfterKey);
    QCOMPARE(windows.Form1.ServerSocket1->Active(), listening);
    QCOMPARE(dialog.Edit1->text(), entry);
    QVERIFY(windows.boxes.boxes.isEmpty());
}

void tst_ServerWindow::whileListening_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("dialogShows");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("statusRewritten");

    // "<chosen>" stands for the port the system chose when the window listened on 0.
    QTest::newRow("Listen button does nothing") << "ListemSB"
                                                << "" << false << QStringList{} << false;
    // Asking again for 0, or for the port already chosen, is accepted and only rewrites the status
    // with the chosen port.
    QTest::newRow("menu, 0 again") << "N2"
                                   << "0" << true << QStringList{} << true;
    QTest::newRow("menu, the chosen port") << "N2"
                                           << "<chosen>" << true << QStringList{} << true;
    // Any other port raises a box, and the dialog stays open.
    QTest::newRow("menu, another port")
        << "N2"
        << "<other>" << true << QStringList{"Can't change value while socket is active."} << false;
}

void tst_ServerWindow::whileListening() {
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(bool, dialogShows);
    QFETCH(QStringList, boxes);
    QFETCH(bool, statusRewritten);

    ServerWindows windows;
    // Listen returns the chosen port, which the placeholders below are replaced with.
    const std::uint16_t port = windows.Listen();
    QVERIFY(port != 0);
    // Connected before the dialog, so the test can show this client survives whatever the dialog
    // does.
    testsupport::PosixPeer client = windows.ConnectClient();
    const QString statusBefore = windows.Status();
    typed.replace("<chosen>", QString::number(port));
    typed.replace("<other>", QString::number(testkit::FreePort()));

    bool closedByOk = false;
    const bool shown = windows.WithDialog(
        [&] {
            if (command == "ListemSB")
                QTest::mouseClick(windows.Form1.ListemSB, Qt::LeftButton);
            else
                windows.Form1.N2->trigger();
        },
        [&] {
            // The entry is cleared first so that only the row's text is submitted.
            windows.Form2.Edit1->clear();
            QTest::keyClicks(windows.Form2.Edit1, typed);
            QTest::mouseClick(windows.Form2.Button1, Qt::LeftButton);
            closedByOk = !windows.Form2.isVisible();
        });

    QCOMPARE(shown, dialogShows);
    // OK closes the dialog only when it was shown and raised no box; "menu, another port" shows it
    // but leaves it open.
    QCOMPARE(closedByOk, dialogShows && boxes.isEmpty());
    QCOMPARE(windows.boxes.Texts(), boxes);
    // The status is either rewritten to the same prefix and original port, or left as it was.
    QCOMPARE(windows.Status(), statusRewritten ? kListening + QString::number(port) : statusBefore);
    // The first listener goes on: its client is still listed and a new one is taken.
    QCOMPARE(windows.ListeningPort(), port);
    // A second client still connects on the first port and is listed as the next number.
    testsupport::PosixPeer second = windows.ConnectClient();
    QCOMPARE(windows.ClientEntries(), (QStringList{"Client Socket1", "Client Socket2"}));
}

void tst_ServerWindow::portInUseIsReportedAndDialogStaysOpen() {
    // Occupies a port before the window exists, so the window's bind on it must fail.
    testsupport::PosixListener occupant;
    const QString port = QString::number(occupant.Port());
    ServerWindows windows;

    // ListenThroughDialog returns false because the dialog did not close with a listening socket.
    QVERIFY(!windows.ListenThroughDialog(port));

    QCOMPARE(windows.boxes.boxes.size(), 1);
    const ShownBox& report = windows.boxes.boxes.first();
    QCOMPARE(report.kind, ShownBox::Kind::Error);
    QCOMPARE(report.caption, QStringLiteral("server"));
    // Only the start and end of the text are fixed; the middle may differ, and QVERIFY2 prints the
    // whole text on failure.
    QVERIFY2(report.text.startsWith("Windows socket error: ") && report.text.endsWith(", on API 'bind'"),
             qPrintable(report.text));
    QVERIFY(!windows.Form1.ServerSocket1->Active());
    // The port stays in the entry, so the user can change it without retyping.
    QCOMPARE(windows.Form2.Edit1->text(), port);
    QCOMPARE(windows.Status(), QString());
}

// Four ways to end the program: the tool button, the menu entry, the window's close control, and
// that control with the dialog up.
void tst_ServerWindow::endingTheProgramClosesEveryClient_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Exit tool button") << "ExitSB";
    QTest::newRow("Exit menu entry") << "ExitE1";
    QTest::newRow("close control") << "close";
    QTest::newRow("close control, dialog open") << "close with dialog";
}

void tst_ServerWindow::endingTheProgramClosesEveryClient() {
    QFETCH(QString, command);
    ServerWindows windows;
    windows.Listen();
    testsupport::PosixPeer first = windows.ConnectClient();
    // Two clients, so the test can show that every connection is closed, not just the last one.
    testsupport::PosixPeer second = windows.ConnectClient();

    if (command == "ExitSB")
        QTest::mouseClick(windows.Form1.ExitSB, Qt::LeftButton);
    else if (command == "ExitE1")
        windows.Form1.ExitE1->trigger();
    else {
        if (command == "close with dialog")
            windows.Form2.show();
        // close() returns true only when the close was accepted.
        QVERIFY(windows.Form1.close());
    }

    // Each peer must see its connection closed by the server.
    QVERIFY(first.WaitForClose());
    QVERIFY(second.WaitForClose());
    QVERIFY(!windows.Form1.isVisible());
    QVERIFY(!windows.Form2.isVisible());
    // With no window left showing, the application's loop ends: the program ends.
    const QWidgetList windowsLeft = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windowsLeft.begin(), windowsLeft.end(), [](QWidget* w) { return w->isVisible(); }));
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QVERIFY(!windows.Form1.ServerSocket1->Active());
    // The connections close without their handler: the list is not updated on the way out.
    QCOMPARE(windows.ClientEntries(), (QStringList{"Client Socket1", "Client Socket2"}));
    // Ending the program raises no box.
    QVERIFY(windows.boxes.boxes.isEmpty());
}

QTEST_MAIN(tst_ServerWindow)
#include "tst_serverwindow.moc"
