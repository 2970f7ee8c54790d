// The request for attention on arrival, with the desktop's alert replaced by a counter: whether
// and how often a window asks for the user's attention as texts arrive and the user moves between
// the window and another program's. (What the desktop makes of a request is checked on a real X
// server by the desktop suite.)

#include "AttentionRequest.h"
#include "TApplication.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

// A flood: more texts than any one pass of the event loop could show.
constexpr int kFlood = 10000;

// Makes window the active one, as the window manager does when the user clicks it.
void Activate(QWidget& window) {
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
}

} // namespace

class tst_Attention : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void requestsAsTextsArrive_data();
    void requestsAsTextsArrive();
};

// Steps, one letter each: W the user activates the window, O another program's window, t one text
// arrives, F a flood of texts arrives, z time passes, longer than the moment of leaving, L the
// program learns that the user went to another program (the toolkit takes the activation from
// every window of it at once, as it does a moment after the window manager gave it elsewhere).
void tst_Attention::requestsAsTextsArrive_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<bool>("pending");

    QTest::newRow("text while the window is active") << "Wt" << 0 << false;
    QTest::newRow("flood while the window is active") << "WF" << 0 << false;
    QTest::newRow("text while the user is elsewhere") << "Ot" << 1 << true;
    QTest::newRow("flood while elsewhere: one request") << "OF" << 1 << true;
    QTest::newRow("texts, then a flood, while elsewhere") << "OttF" << 1 << true;
    QTest::newRow("activating ends the request") << "OtW" << 1 << false;
    QTest::newRow("text after coming back and leaving again") << "OtWOt" << 2 << true;
    QTest::newRow("text after coming back, still here") << "OtWt" << 1 << false;
    QTest::newRow("flood, back, flood elsewhere") << "OFWOF" << 2 << true;
    // The toolkit's view of the activation trails the user's by a moment on X11.
    QTest::newRow("text as the user leaves") << "WtL" << 1 << true;
    QTest::newRow("text while here, then leaving later") << "WtzL" << 0 << false;
}

void tst_Attention::requestsAsTextsArrive() {
    QFETCH(QString, steps);
    QFETCH(int, alerts);
    QFETCH(bool, pending);

    QWidget window;
    QWidget elsewhere; // stands in for another program's window
    int called = 0;
    auto* request = new platform::AttentionRequest(window, [&called](QWidget&) { ++called; });
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    elsewhere.resize(200, 100);
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case 'W':
            Activate(window);
            break;
        case 'O':
            // The stand-in takes the activation and goes: none of the program's windows is active.
            elsewhere.show();
            Activate(elsewhere);
            elsewhere.hide();
            QTRY_VERIFY(QApplication::activeWindow() == nullptr);
            break;
        case 't':
            request->Ask();
            break;
        case 'F':
            for (int i = 0; i < kFlood; ++i)
                request->Ask();
            break;
        case 'L':
            QApplication::setActiveWindow(nullptr);
            QTRY_VERIFY(!window.isActiveWindow());
            break;
        case 'z':
            QTest::qWait(platform::AttentionRequest::kLeavingMs + 100);
            break;
        }
    }
    QCOMPARE(called, alerts);
    QCOMPARE(request->Pending(), pending);
}

QTEST_MAIN(tst_Attention)
#include "tst_attention.moc"
