// Finding in the log of each program's main window, driven by keys as the user does: Ctrl+F, typing,
// Enter and F3 forward, Shift+Enter and Shift+F3 back, Escape; what is selected, the count shown,
// and what a screen reader reads of the count and the matched line. The expected texts are written here.
#include "ClientWindows.h"
#include "ServerWindows.h"
#include "TApplication.h"
#include "TFindBar.h"
#include "TLogBox.h"
#include "TMemo.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

using platform::TFindBar;
using platform::TLogBox;

namespace {

// One program's main window with its log and send box.
struct Window {
    std::unique_ptr<testsupport::ServerWindows> server;
    std::unique_ptr<testsupport::ClientWindows> client;

    explicit Window(const QString& program) {
        if (program == QStringLiteral("server"))
            server = std::make_unique<testsupport::ServerWindows>();
        else
            client = std::make_unique<testsupport::ClientWindows>();
    }
    QWidget& Form() { return server ? static_cast<QWidget&>(server->Form1) : client->Form1; }
    TLogBox& Log() { return server ? *server->Form1.Memo1 : *client->Form1.Memo1; }
    QWidget& SendBox() { return server ? static_cast<QWidget&>(*server->Form1.Memo2) : *client->Form1.Memo2; }
};

// What a screen reader reads of a control: its name or its description.
QString Accessible(QObject* object, QAccessible::Text what) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(what) : QString();
}

} // namespace

class tst_LogFindBar : public QObject {
    Q_OBJECT

private slots:
    void keysFindInTheLog_data();
    void keysFindInTheLog();
};

void tst_LogFindBar::keysFindInTheLog_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("fromSendBox");
    QTest::newRow("server, from the log") << QStringLiteral("server") << false;
    QTest::newRow("server, from the send box") << QStringLiteral("server") << true;
    QTest::newRow("client, from the log") << QStringLiteral("client") << false;
    QTest::newRow("client, from the send box") << QStringLiteral("client") << true;
}

void tst_LogFindBar::keysFindInTheLog() {
    QFETCH(QString, program);
    QFETCH(bool, fromSendBox);
    platform::TApplication::Configure(program);
    Window window(program);
    TLogBox& log = window.Log();
    for (const char* entry :
         {"收到信息：alpha one", "Beta", "收到信息：ａｌｐｈａ two", "gamma\nALPHA three", "delta"})
        log.AppendLine(QString::fromUtf8(entry));
    log.Flush();
    auto* bar = window.Form().findChild<TFindBar*>();
    QVERIFY(bar != nullptr);
    QVERIFY(bar->isHidden());
    const QRect logPlace = log.geometry();

    QWidget& start = fromSendBox ? window.SendBox() : static_cast<QWidget&>(log);
    start.setFocus();
    QTRY_VERIFY(start.hasFocus());
    QTest::keyClick(&start, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QTRY_VERIFY(bar->Edit()->hasFocus());
    QVERIFY(bar->geometry().top() > log.geometry().top());
    QCOMPARE(log.geometry().bottom(), bar->geometry().top() - 1);
    QCOMPARE(window.SendBox().property("plainText").toString(), QString()); // nothing typed there

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* selected;
        const char* count;
    };
    QTest::keyClicks(bar->Edit(), QStringLiteral("Alpha"));
    QCOMPARE(log.SelectedText(), QStringLiteral("alpha"));
    QCOMPARE(bar->CountLabel()->text(), QStringLiteral("第 1 个，共 3 个"));
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, "ａｌｐｈａ", "第 2 个，共 3 个"},
        {Qt::Key_F3, Qt::NoModifier, "ALPHA", "第 3 个，共 3 个"},
        {Qt::Key_Enter, Qt::NoModifier, "alpha", "第 1 个，共 3 个"},
        {Qt::Key_F3, Qt::ShiftModifier, "ALPHA", "第 3 个，共 3 个"},
        {Qt::Key_Return, Qt::ShiftModifier, "ａｌｐｈａ", "第 2 个，共 3 个"},
    };
    for (const Step& step : steps) {
        QTest::keyClick(bar->Edit(), step.key, step.modifiers);
        QCOMPARE(log.SelectedText(), QString::fromUtf8(step.selected));
        QCOMPARE(bar->CountLabel()->text(), QString::fromUtf8(step.count));
        QCOMPARE(Accessible(bar->CountLabel(), QAccessible::Name), QString::fromUtf8(step.count));
    }
    // Where the focus is, a screen reader reads the count and the matched line.
    QCOMPARE(Accessible(bar->Edit(), QAccessible::Name), QStringLiteral("查找"));
    QCOMPARE(Accessible(bar->Edit(), QAccessible::Description),
             QStringLiteral("第 2 个，共 3 个：收到信息：ａｌｐｈａ two"));

    QTest::keyClick(bar->Edit(), Qt::Key_X);
    QCOMPARE(bar->CountLabel()->text(), QStringLiteral("没有找到"));
    QCOMPARE(log.SelectedText(), QStringLiteral("ａｌｐｈａ"));
    QTest::keyClick(bar->Edit(), Qt::Key_Backspace);
    QCOMPARE(log.SelectedText(), QStringLiteral("ａｌｐｈａ"));
    QCOMPARE(bar->CountLabel()->text(), QStringLiteral("第 2 个，共 3 个"));

    QTest::keyClick(bar->Edit(), Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QTRY_VERIFY(log.hasFocus());
    QCOMPARE(log.SelectedText(), QStringLiteral("ａｌｐｈａ"));
    QCOMPARE(log.geometry(), logPlace);
    QVERIFY(window.Form().isVisible());

    // Opened again, it selects what was typed, and goes on from the match.
    QTest::keyClick(&log, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->Edit()->hasFocus());
    QCOMPARE(bar->Edit()->selectedText(), QStringLiteral("Alpha"));
    QTest::keyClick(bar->Edit(), Qt::Key_F3);
    QCOMPARE(log.SelectedText(), QStringLiteral("ALPHA"));
}

QTEST_MAIN(tst_LogFindBar)
#include "tst_logfindbar.moc"
