// The client's main window as the user first sees it: every control at its place with its text
// and font, the state at start-up, and the splitter between the panels.
#include "ClientWindows.h"

#include "LabelInk.h"

#include "TApplication.h"
#include "TClientSocket.h"
#include "TLabel.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"
#include "client/TSplitter.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest>

using testsupport::ClientWindows;
using State = testsupport::ClientState;

namespace {

// A control's place in the main window's client area (below the menu bar).
QRect PlaceInClientArea(const client::TForm1& form, const QWidget* control) {
    // mapTo turns the control's position in its parent into central-widget coordinates, so a
    // nested control is measured from the client area. For example, Memo1 at (3,24) inside Panel1
    // at (0,37) gives (3,61), as panelsFillTheMiddle expects.
    return QRect(control->parentWidget()->mapTo(form.centralWidget(), control->pos()), control->size());
}

// The send box holds "abc" with "b" selected and the caret after "a"; the log holds "kept" and
// has the keyboard.
void FocusOnLogWithTextInSendBox(client::TForm1& form) {
    // Waiting for the window to become active lets the later setFocus take effect, so the
    // focusWidget check holds.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Memo1->AppendLine(QStringLiteral("kept"));
    form.Memo2->setPlainText(QStringLiteral("abc"));
    QTextCursor caret = form.Memo2->textCursor();
    // The anchor is set at 2, then the position moves to 1 while keeping the anchor. That selects
    // "b" with the caret at position 1, after "a".
    caret.setPosition(2);
    caret.setPosition(1, QTextCursor::KeepAnchor);
    form.Memo2->setTextCursor(caret);
    // The focus is moved to the log last, after the send box's cursor was set.
    form.Memo1->setFocus();
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
}

} // namespace

class tst_ClientWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    void frame() {
        ClientWindows client;
        const client::TForm1& form = client.Form1;
        QCOMPARE(form.windowTitle(), QStringLiteral("客户端应用程序"));
        QCOMPARE(form.centralWidget()->size(), QSize(616, 325));
        // Equal minimum and maximum sizes fix the window at one size.
        QCOMPARE(form.minimumSize(), form.maximumSize()); // not resizable
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.font().pointSize(), 8);
    }

    // An empty font column means the control's font is not checked; points is then 0 and unused.
    // Text is compared only for tool buttons and labels.
    void control_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place"); // within the parent's client area
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("points");

        const QString script = QStringLiteral("华文行楷");
        const QString italic = QStringLiteral("Italic");
        QTest::newRow("ToolBar1") << QStringLiteral("ToolBar1") << QRect(0, 0, 616, 37) << QString()
                                  << QString() << 0;
        QTest::newRow("SpeedButton1") << QStringLiteral("SpeedButton1") << QRect(0, 2, 65, 30)
                                      << QStringLiteral("Connect") << italic << 8;
        QTest::newRow("SpeedButton2") << QStringLiteral("SpeedButton2") << QRect(65, 2, 83, 30)
                                      << QStringLiteral("Disconnect") << italic << 8;
        QTest::newRow("SpeedButton3") << QStringLiteral("SpeedButton3") << QRect(148, 2, 65, 30)
                                      << QStringLiteral("SendMeg") << italic << 8;
        QTest::newRow("SpeedButton4") << QStringLiteral("SpeedButton4") << QRect(213, 2, 65, 30)
                                      << QStringLiteral("Exit") << italic << 8;
        // Panel1 (width 307), Splitter1 (4) and Panel2 (305) sit side by side: 307 + 4 + 305 =
        // 616, the full width. The panels run from 37, below the 37-high toolbar, down to 301,
        // where the 24-high status bar starts: 301 + 24 = 325.
        QTest::newRow("Panel1") << QStringLiteral("Panel1") << QRect(0, 37, 307, 264) << QString() << script
                                << 8;
        QTest::newRow("Label2") << QStringLiteral("Label2") << QRect(3, 9, 76, 13)
                                << QStringLiteral("接收到的信息：") << script << 8;
        // Memo1 and Memo2 have the same place, (3,24) 300x238, each inside its own panel.
        QTest::newRow("Memo1") << QStringLiteral("Memo1") << QRect(3, 24, 300, 238) << QString()
                               << QStringLiteral("宋体") << 10;
        QTest::newRow("Splitter1") << QStringLiteral("Splitter1") << QRect(307, 37, 4, 264) << QString()
                                   << QString() << 0;
        QTest::newRow("Panel2") << QStringLiteral("Panel2") << QRect(311, 37, 305, 264) << QString()
                                << QString() << 0;
        QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(6, 9, 52, 13)
                                << QStringLiteral("发信息：") << script << 8;
        QTest::newRow("Memo2") << QStringLiteral("Memo2") << QRect(3, 24, 300, 238) << QString()
                               << QStringLiteral("MS Sans Serif") << 8;
        QTest::newRow("StatusBar1") << QStringLiteral("StatusBar1") << QRect(0, 301, 616, 24) << QString()
                                    << QString() << 0;
    }

    void control() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(int, points);
        ClientWindows client;
        const client::TForm1& form = client.Form1;
        // Rows name controls as plain strings; this table turns a name into the widget. An unknown
        // name gives nullptr, which the check below catches.
        const QHash<QString, QWidget*> controls{{"ToolBar1", form.ToolBar1},
                                                {"SpeedButton1", form.SpeedButton1},
                                                {"SpeedButton2", form.SpeedButton2},
                                                {"SpeedButton3", form.SpeedButton3},
                                                {"SpeedButton4", form.SpeedButton4},
                                                {"Panel1", form.Panel1},
                                                {"Label2", form.Label2},
                                                {"Memo1", form.Memo1},
                                                {"Splitter1", form.Splitter1},
                                                {"Panel2", form.Panel2},
                                                {"Label1", form.Label1},
                                                {"Memo2", form.Memo2},
                                                {"StatusBar1", form.StatusBar1}};
        const QWidget* control = controls.value(name);
        QVERIFY(control != nullptr);
        if (qobject_cast<const QLabel*>(control) != nullptr) {
            // A label stands at its place; it may grow right and down where a font needs the room.
            QCOMPARE(control->pos(), place.topLeft());
            QVERIFY(control->width() >= place.width() && control->height() >= place.height());
        } else {
            QCOMPARE(control->geometry(), place);
        }
        QVERIFY(control->isVisible());
        // The speed buttons are checked as QToolButton. Only a control that casts to one gets its
        // text, flat auto-raise look and dark blue text checked.
        if (const auto* button = qobject_cast<const QToolButton*>(control)) {
            QCOMPARE(button->text(), text);
            QVERIFY(button->autoRaise());
            QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::darkBlue));
        }
        if (const auto* label = qobject_cast<const QLabel*>(control))
            QCOMPARE(label->text(), text);
        if (!font.isEmpty()) {
            QCOMPARE(control->font().family(), font);
            QCOMPARE(control->font().pointSize(), points);
        }
    }

    void labelsShowTheirWholeTextFromTheTop_data() {
        QTest::addColumn<QString>("label");
        for (const char* label : {"Label1", "Label2", "Form2.Label1", "Form2.Label2"})
            QTest::newRow(label) << label;
    }

    void labelsShowTheirWholeTextFromTheTop() {
        QFETCH(QString, label);
        ClientWindows client;
        const QHash<QString, QLabel*> labels{{"Label1", client.Form1.Label1},
                                             {"Label2", client.Form1.Label2},
                                             {"Form2.Label1", client.Form2.Label1},
                                             {"Form2.Label2", client.Form2.Label2}};
        // LabelDrawingProblem gives an empty string for a label that draws correctly, so on
        // failure the comparison shows the problem it describes.
        QCOMPARE(testsupport::LabelDrawingProblem(*labels.value(label)), QString());
    }

    void tabMovesBetweenTheBoxes() {
        ClientWindows client;
        QVERIFY(QTest::qWaitForWindowActive(&client.Form1));
        // At start-up the send box has the keyboard. Tab goes to the log and back again, and
        // Shift+Backtab goes back the other way.
        QCOMPARE(QApplication::focusWidget(), client.Form1.Memo2); // ready for typing
        QTest::keyClick(client.Form1.Memo2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), client.Form1.Memo1);
        QTest::keyClick(client.Form1.Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), client.Form1.Memo2);
        QTest::keyClick(client.Form1.Memo2, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), client.Form1.Memo1);
        QCOMPARE(client.Form1.Memo2->toPlainText(), QString()); // Tab went on, it typed nothing
    }

    void panelsFillTheMiddle() {
        ClientWindows client;
        const client::TForm1& form = client.Form1;
        QCOMPARE(PlaceInClientArea(form, form.Memo1), QRect(3, 61, 300, 238));
        QCOMPARE(form.Panel1->frameShadow(), QFrame::Raised);
        QCOMPARE(form.Panel2->frameShadow(), QFrame::Raised);
        QCOMPARE(form.Splitter1->cursor().shape(), Qt::SplitHCursor);
    }

    // The menu bar holds a single menu, and that menu holds three entries in this order.
    void menu() {
        ClientWindows client;
        const QList<QAction*> bar = client.Form1.menuBar()->actions();
        QCOMPARE(bar.size(), 1);
        QCOMPARE(bar.first()->text(), QStringLiteral("files(&F)"));
        QStringList entries;
        for (const QAction* entry : client.Form1.filesF1->actions())
            entries << entry->text();
        QCOMPARE(entries, (QStringList{QStringLiteral("Connect"), QStringLiteral("Disconnect"),
                                       QStringLiteral("Exit")}));
    }

    void startUp() {
        ClientWindows client;
        const client::TForm1& form = client.Form1;
        QCOMPARE(form.ConnectionState(), State::Idle);
        QCOMPARE(form.Memo1->Text(), QString());
        QCOMPARE(form.Memo2->toPlainText(), QString());
        QCOMPARE(form.StatusBar1->SimpleText(), QString());
        QVERIFY(form.SpeedButton1->isEnabled());
        QVERIFY(!form.SpeedButton2->isEnabled());
        QVERIFY(!form.SpeedButton3->isEnabled());
        QVERIFY(!form.ConnectedFlag);
        QVERIFY(!form.ClientSocket1->Active());
        // Port is 0 until a connection is made.
        QCOMPARE(form.ClientSocket1->Port(), 0);
        QVERIFY(form.Memo2->isEnabled() && !form.Memo2->isReadOnly());
        QCOMPARE(form.Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form.Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!client.Form2.isVisible());
    }

    // The log can be read and scrolled but not typed into.
    void logIsReadOnly() {
        ClientWindows client;
        client.Form1.Memo1->AppendLine(QStringLiteral("kept"));
        // The keys are sent to the log and to every child widget it has, so no inner part of the
        // editor can take typed text either.
        QList<QWidget*> parts = client.Form1.Memo1->findChildren<QWidget*>();
        parts.prepend(client.Form1.Memo1);
        for (QWidget* part : parts)
            QTest::keyClicks(part, QStringLiteral("typed"));
        // AppendLine ended "kept" with a line break. Any typed text would show up after it.
        QCOMPARE(client.Form1.Memo1->Text(), QStringLiteral("kept\n"));
        QVERIFY(client.Form1.Memo1->isEnabled());
    }

    // What is typed while the log has the keyboard: text goes to the send box at its caret and
    // takes the focus there; keys that scroll, select, copy or call a menu stay with the log.
    void keysTypedIntoTheLog_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("sendBox"); // it held "abc", with the caret after "a" and "b" selected
        QTest::addColumn<bool>("toSendBox");  // where the focus is afterwards

        using M = Qt::KeyboardModifier;
        const Qt::KeyboardModifiers none;
        // The text goes in at the caret (position 1), and the selected "b" is kept, not replaced.
        // So "abc" becomes "axbc".
        QTest::newRow("letter") << int(Qt::Key_X) << "x" << none << "axbc" << true;
        QTest::newRow("capital") << int(Qt::Key_X) << "X" << Qt::KeyboardModifiers(M::ShiftModifier) << "aXbc"
                                 << true;
        QTest::newRow("space") << int(Qt::Key_Space) << " " << none << "a bc" << true;
        QTest::newRow("keypad digit")
            << int(Qt::Key_5) << "5" << Qt::KeyboardModifiers(M::KeypadModifier) << "a5bc" << true;
        // Key code 0 with text stands for a character the layout gives with no key of its own; the
        // text alone has to reach the send box.
        QTest::newRow("Chinese from the layout") << 0 << "你" << none << "a你bc" << true;
        // This character takes two UTF-16 units, and both must go in together, at the caret.
        QTest::newRow("outside the BMP") << 0 << "😀" << none << "a😀bc" << true;
        QTest::newRow("Up") << int(Qt::Key_Up) << "" << none << "abc" << false;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << "" << none << "abc" << false;
        // From Ctrl+C to Escape, each row carries text that is a control character or comes with
        // Ctrl or Alt. None of it reaches the send box, so having text is not enough for a key to
        // be passed on.
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << "\x03" << Qt::KeyboardModifiers(M::ControlModifier)
                                << "abc" << false;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << "\x01" << Qt::KeyboardModifiers(M::ControlModifier)
                                << "abc" << false;
        QTest::newRow("Alt+letter") << int(Qt::Key_X) << "x" << Qt::KeyboardModifiers(M::AltModifier) << "abc"
                                    << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << none << "abc" << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b" << none << "abc" << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "\x1b" << none << "abc" << false;
    }

    void keysTypedIntoTheLog() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, sendBox);
        QFETCH(bool, toSendBox);
        ClientWindows client;
        client::TForm1& form = client.Form1;
        FocusOnLogWithTextInSendBox(form);
        // With QTest::Click, a press and then a release are sent, both carrying the given text and
        // modifiers.
        QTest::sendKeyEvent(QTest::Click, form.Memo1, Qt::Key(key), text, modifiers);
        QCOMPARE(form.Memo2->toPlainText(), sendBox);
        QCOMPARE(QApplication::focusWidget(), toSendBox ? static_cast<QWidget*>(form.Memo2) : form.Memo1);
        // The log's own text stays the same in every row.
        QCOMPARE(form.Memo1->Text(), QStringLiteral("kept\n"));
    }

    // An input method composes in the log as in any text box; what it commits goes to the send box.
    void inputMethodTextInTheLog() {
        ClientWindows client;
        client::TForm1& form = client.Form1;
        FocusOnLogWithTextInSendBox(form);
        // The log must report that it accepts an input method; otherwise no input method would
        // compose in it.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(form.Memo1, &query);
        QVERIFY(query.value(Qt::ImEnabled).toBool());

        // A preedit string with no attributes is still being composed. Nothing is committed, so
        // the send box is unchanged and the focus stays in the log.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(form.Memo1, &composing);
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("abc"));
        QCOMPARE(QApplication::focusWidget(), form.Memo1);

        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("你好"));
        QCoreApplication::sendEvent(form.Memo1, &committed);
        // The commit goes in at the caret like typed text and keeps the selected "b": "abc"
        // becomes "a你好bc".
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("a你好bc"));
        QCOMPARE(QApplication::focusWidget(), form.Memo2);
    }

    void splitterDrag_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("leftWidth");
        // The left panel starts at width 307, so dragging -100 gives 207 and dragging +150 gives
        // 457.
        QTest::newRow("narrower") << -100 << 207;
        QTest::newRow("wider") << 150 << 457;
        QTest::newRow("stops short of the left edge") << -400 << client::TSplitter::kMinPanelWidth;
        // The right limit leaves the 4-pixel splitter and a right panel of kMinPanelWidth in the
        // 616-pixel width.
        QTest::newRow("stops short of the right edge") << 400 << 616 - 4 - client::TSplitter::kMinPanelWidth;
    }

    void splitterDrag() {
        QFETCH(int, dx);
        QFETCH(int, leftWidth);
        ClientWindows client;
        client::TForm1& form = client.Form1;
        // x = 2 falls inside the 4-pixel-wide splitter, so the press lands on the grip.
        const QPoint grip(2, 100);
        QTest::mousePress(form.Splitter1, Qt::LeftButton, {}, grip);
        QTest::mouseMove(form.Splitter1, grip + QPoint(dx, 0));
        QTest::mouseRelease(form.Splitter1, Qt::LeftButton, {}, grip + QPoint(dx, 0));

        QCOMPARE(form.Panel1->geometry(), QRect(0, 37, leftWidth, 264));
        QCOMPARE(form.Splitter1->geometry(), QRect(leftWidth, 37, 4, 264));
        QCOMPARE(form.Panel2->geometry(), QRect(leftWidth + 4, 37, 616 - leftWidth - 4, 264));
        // Only the panels and the splitter move. Both memos keep their place and their 300x238
        // size whatever the panel widths are.
        QCOMPARE(form.Memo1->geometry(), QRect(3, 24, 300, 238));
        QCOMPARE(form.Memo2->geometry(), QRect(3, 24, 300, 238));
    }
};

QTEST_MAIN(tst_ClientWindow)
#include "tst_clientwindow.moc"
