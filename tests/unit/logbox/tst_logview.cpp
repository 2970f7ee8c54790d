// The log box on screen: appends batched into one repaint, following the newest line unless the
// user has scrolled up, very long lines without blanks, and selecting and copying.
#include "DroppedMarker.h"
#include "ShownLogBox.h"
#include "TApplication.h"
#include "TLogBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using platform::TLogBox;

namespace {

using testkit::kDroppedMarker;

} // namespace

class tst_LogView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void appendsInOnePassRepaintOnce();
    void followsNewestUnlessScrolledUp_data();
    void followsNewestUnlessScrolledUp();
    void scrolledUpViewSurvivesDroppedLines_data();
    void scrolledUpViewSurvivesDroppedLines();
    void longTextWithoutBlanksShows_data();
    void longTextWithoutBlanksShows();
    void controlCharactersAndMarkupPaint();
    void mouseSelectionIsCopied();
    void selectingTheEndOfALongLine();
    void selectAllAndCopy_data();
    void selectAllAndCopy();
    void typingChangesNothing();
    void findIsAskedOfTheWindow_data();
    void findIsAskedOfTheWindow();
    void matchIsScrolledIntoView_data();
    void matchIsScrolledIntoView();
};

void tst_LogView::appendsInOnePassRepaintOnce() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    QTRY_VERIFY(shown.paints.paints > 0); // the paint of showing the box passes first
    testkit::PaintCounter counter(shown.box.viewport());
    QSignalSpy ranges(shown.Bar(), &QScrollBar::rangeChanged);

    shown.AppendNumbered(10000);
    QCOMPARE(shown.box.LineCount(), 10000);
    // Nothing is laid out or painted while the appends run.
    QCOMPARE(ranges.count(), 0);
    QCOMPARE(counter.paints, 0);
    QTRY_COMPARE(counter.paints, 1);
    QCOMPARE(ranges.count(), 1);
    QVERIFY(shown.AtBottom());
    // Proves that no further repaint follows: the batch was shown in one.
    QTest::qWait(100);
    QCOMPARE(counter.paints, 1);
}

void tst_LogView::followsNewestUnlessScrolledUp_data() {
    using Action = std::function<void(ShownLogBox&)>;
    QTest::addColumn<Action>("scrollUp");
    QTest::addColumn<Action>("scrollBack");

    const Action wheelUp = [](ShownLogBox& shown) { shown.Wheel(2); };
    const Action pageUp = [](ShownLogBox& shown) { QTest::keyClick(&shown.box, Qt::Key_PageUp); };
    const Action arrowUp = [](ShownLogBox& shown) { QTest::keyClick(&shown.box, Qt::Key_Up); };
    const Action barUp = [](ShownLogBox& shown) {
        shown.Bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    };
    const Action toEnd = [](ShownLogBox& shown) {
        QTest::keyClick(&shown.box, Qt::Key_End, Qt::ControlModifier);
    };
    const Action barToEnd = [](ShownLogBox& shown) {
        shown.Bar()->triggerAction(QAbstractSlider::SliderToMaximum);
    };
    const Action wheelDown = [](ShownLogBox& shown) { shown.Wheel(-50); };

    QTest::newRow("wheel up, Ctrl+End") << wheelUp << toEnd;
    QTest::newRow("page up, wheel down") << pageUp << wheelDown;
    QTest::newRow("arrow up, scroll bar to the end") << arrowUp << barToEnd;
    QTest::newRow("scroll bar page up, Ctrl+End") << barUp << toEnd;
}

void tst_LogView::followsNewestUnlessScrolledUp() {
    using Action = std::function<void(ShownLogBox&)>;
    QFETCH(Action, scrollUp);
    QFETCH(Action, scrollBack);

    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.AppendNumbered(200);
    shown.box.Flush();
    QVERIFY(shown.box.IsFollowingNewest());
    QVERIFY(shown.AtBottom());

    scrollUp(shown);
    QVERIFY(!shown.box.IsFollowingNewest());
    const int reading = shown.Bar()->value();
    QVERIFY(reading < shown.Bar()->maximum());
    shown.AppendNumbered(50, QStringLiteral("more "));
    shown.box.Flush();
    QCOMPARE(shown.Bar()->value(), reading); // the user keeps reading where they were

    scrollBack(shown);
    QVERIFY(shown.box.IsFollowingNewest());
    shown.AppendNumbered(50, QStringLiteral("newest "));
    shown.box.Flush();
    QVERIFY(shown.AtBottom());
    QVERIFY(shown.box.IsFollowingNewest());
}

void tst_LogView::scrolledUpViewSurvivesDroppedLines_data() {
    QTest::addColumn<QString>("top");
    QTest::newRow("short lines") << QStringLiteral("line top");
    // Its rows are found in the background, a slice at a time, while the view shows it.
    QTest::newRow("a long line without blanks") << QStringLiteral("收到信息：") + QString(200000, u'x');
}

// The user reads from the top while the bound drops the lines there; the drop comes between two
// frames, while the background wrap of the top line is under way.
void tst_LogView::scrolledUpViewSurvivesDroppedLines() {
    QFETCH(QString, top);
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine(top);
    shown.AppendNumbered(100);
    shown.box.Flush();
    QTest::keyClick(&shown.box, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(shown.Bar()->value(), 0);
    QVERIFY(!shown.box.IsFollowingNewest());

    shown.box.SetMaxBytes(4000);
    shown.AppendNumbered(1000, QStringLiteral("flood "));
    QTest::qWait(100);                 // the background wrap's slices and a frame run
    QCOMPARE(shown.Bar()->value(), 0); // the top is now the marker line
    QVERIFY(shown.box.Text().startsWith(kDroppedMarker + u'\n'));
    QVERIFY(shown.box.Text().endsWith("flood 999\n"));
    QVERIFY(!shown.box.IsFollowingNewest());
    QVERIFY(shown.ShowsText());
}

// Wrapping such a text word by word would take minutes; it must show at once, at its start, its
// middle and its end. Only completion is checked here: timings belong to the benchmark.
void tst_LogView::longTextWithoutBlanksShows_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("16 MiB of letters") << QString(16 * 1024 * 1024, u'x');
    QTest::newRow("1 MiB of Chinese") << QStringLiteral("收到信息").repeated(256 * 1024);
    QTest::newRow("1 MiB of emoji pairs") << QStringLiteral("😀").repeated(512 * 1024);
}

void tst_LogView::longTextWithoutBlanksShows() {
    QFETCH(QString, text);
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine("before");
    shown.box.AppendLine(text);
    shown.box.Flush();
    QVERIFY(shown.ShowsText());
    QCOMPARE(shown.box.Length(), 7 + text.size() + 1);

    shown.Bar()->setValue(shown.Bar()->maximum() / 2);
    QVERIFY(shown.ShowsText());
    shown.Wheel(-3);
    QVERIFY(shown.ShowsText());
    shown.Bar()->setValue(0);
    QVERIFY(shown.ShowsText());
    shown.box.AppendLine("after");
    shown.box.Flush();
    QVERIFY(shown.box.Text().endsWith(text + "\nafter\n"));
}

void tst_LogView::controlCharactersAndMarkupPaint() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine(QString(QChar(u'\0')) + "<b>x</b>\t\r\x1b[31m" + QChar(0xD800));
    shown.box.AppendLine(QString(300, QChar(u'\0')));
    shown.box.Flush();
    QVERIFY(shown.ShowsText());
}

void tst_LogView::mouseSelectionIsCopied() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    for (const char* line : {"alpha", "bravo", "charlie"})
        shown.box.AppendLine(line);
    shown.box.Flush();
    QWidget* view = shown.box.viewport();
    const int row = shown.box.fontMetrics().lineSpacing();

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(0, row / 2));
    QTest::mouseMove(view, QPoint(view->width() - 1, row + row / 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 1, row + row / 2));
    QCOMPARE(shown.box.SelectedText(), "alpha\nbravo");

    QApplication::clipboard()->clear();
    QTest::keyClick(&shown.box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "alpha\nbravo");
}

// A long line is laid out in pieces; a place the mouse points at in a later piece is still a place
// in the whole line.
void tst_LogView::selectingTheEndOfALongLine() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    const QString line = QString(5000, u'a') + " tail END";
    shown.box.AppendLine(line);
    shown.box.Flush();
    QWidget* view = shown.box.viewport();
    const int lastRow = view->height() - 2;

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(0, lastRow));
    QTest::mouseMove(view, QPoint(view->width() - 1, lastRow));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 1, lastRow));
    const QString selected = shown.box.SelectedText();
    QVERIFY(selected.endsWith("tail END"));
    QVERIFY(line.endsWith(selected));
    QVERIFY(selected.size() < 100);
}

void tst_LogView::selectAllAndCopy_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Ctrl+A, Ctrl+C") << false;
    QTest::newRow("context menu") << true;
}

// The context menu runs its own loop; a timer picks its entries as the user would.
static void ChooseFromContextMenu(QWidget* view, const QString& entry) {
    QTimer::singleShot(0, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == entry && action->isEnabled())
                action->trigger();
        menu->close();
    });
    // Should the menu never show up, this closes whatever popup blocks the test.
    QTimer::singleShot(5000, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &event);
}

void tst_LogView::selectAllAndCopy() {
    QFETCH(bool, byMenu);
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine(QStringLiteral("收到信息：<i>你好</i>\nsecond"));
    shown.box.AppendLine(QString(QChar(u'\0')) + "third");
    QApplication::clipboard()->clear();

    if (byMenu) {
        ChooseFromContextMenu(shown.box.viewport(), QStringLiteral("全选(&A)"));
        ChooseFromContextMenu(shown.box.viewport(), QStringLiteral("复制(&C)"));
    } else {
        QTest::keyClick(&shown.box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&shown.box, Qt::Key_C, Qt::ControlModifier);
    }
    const QString expected = QStringLiteral("收到信息：<i>你好</i>\nsecond\n") + QChar(u'\0') + "third";
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void tst_LogView::typingChangesNothing() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine("kept");
    QTest::keyClicks(&shown.box, "typed");
    QTest::keyClick(&shown.box, Qt::Key_Backspace);
    QTest::keyClick(&shown.box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown.box.Text(), "kept\n");
    QVERIFY(shown.box.isEnabled());
}

QTEST_MAIN(tst_LogView)
void tst_LogView::findIsAskedOfTheWindow_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Ctrl+F") << false;
    QTest::newRow("context menu") << true;
}

void tst_LogView::findIsAskedOfTheWindow() {
    QFETCH(bool, byMenu);
    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.AppendLine(QStringLiteral("text"));
    QSignalSpy asked(&shown.box, &TLogBox::FindRequested);
    if (byMenu)
        ChooseFromContextMenu(shown.box.viewport(), QStringLiteral("查找(&F)…"));
    else
        QTest::keyClick(&shown.box, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(asked.count(), 1);
}

void tst_LogView::matchIsScrolledIntoView_data() {
    QTest::addColumn<int>("matchLine");
    QTest::addColumn<qsizetype>("lineLength");
    QTest::newRow("far up") << 10 << qsizetype(20);
    QTest::newRow("first line") << 0 << qsizetype(20);
    QTest::newRow("deep in a long wrapped line") << 3 << qsizetype(40000);
}

// Found from the view's top, the match ends up inside the viewport, where a screen reader finds
// its character; the view no longer follows the newest line.
void tst_LogView::matchIsScrolledIntoView() {
    QFETCH(int, matchLine);
    QFETCH(qsizetype, lineLength);
    ShownLogBox shown;
    QVERIFY(shown.ready);
    for (int line = 0; line < 500; ++line) {
        QString text(line == matchLine ? lineLength : 20, u'x');
        if (line == matchLine)
            text.replace(text.size() * 3 / 4, 6, QStringLiteral("NEEDLE"));
        shown.box.AppendLine(text);
    }
    shown.box.Flush();
    QVERIFY(shown.AtBottom());
    shown.box.Find(QStringLiteral("needle"));
    QCOMPARE(shown.box.SelectedText(), QStringLiteral("NEEDLE"));
    shown.box.Flush();
    QVERIFY(!shown.AtBottom());
    const qsizetype offset = shown.box.Text().indexOf(QStringLiteral("NEEDLE"));
    const QRect place = shown.Accessible()->characterRect(int(offset));
    QVERIFY(!place.isEmpty());
    const QRect view(shown.box.viewport()->mapToGlobal(QPoint(0, 0)), shown.box.viewport()->size());
    QVERIFY2(view.contains(place), qPrintable(QStringLiteral("%1,%2 outside").arg(place.x()).arg(place.y())));
}

#include "tst_logview.moc"
