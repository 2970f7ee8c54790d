// The application layer: integer conversion, the error report and the guard around handlers.

#include "BoxPresenter.h"
#include "BoxRecorder.h"
#include "ESocketError.h"
#include "ErrorReport.h"
#include "FailureOf.h"
#include "GatheredFailures.h"
#include "HandlerGuard.h"
#include "ShowMessage.h"
#include "StrToInt.h"
#include "TApplication.h"
#include "TLabel.h"
#include "WindowFrame.h"

#include <QFontMetrics>
#include <QTest>
#include <stdexcept>

using platform::ErrorReport;
using platform::HandlerGuard;
using platform::ShownBox;

namespace {

// Which kind of exception the guarded handler throws in a row: a platform failure (an
// ESocketError), one derived from std::exception, or an int, which is neither.
enum class Raised { PlatformFailure, StandardFailure, Other };

} // namespace

class tst_Platform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void strToInt_data();
    void strToInt();
    void fullStop_data();
    void fullStop();
    void guardTurnsFailuresIntoReports_data();
    void guardTurnsFailuresIntoReports();
    void reportsRaisedWhileOneIsShownFollowIt();
    void burstOfReportsIsGatheredIntoOneBox_data();
    void burstOfReportsIsGatheredIntoOneBox();
    void gatheredFailuresStayBounded();
    void plainMessageBox();
    void labelGrowsFromItsPlace_data();
    void labelGrowsFromItsPlace();
};

void tst_Platform::initTestCase() {
    // The name given here is the caption the error and plain boxes are expected to carry in
    // fullStop and plainMessageBox.
    platform::TApplication::Configure(QStringLiteral("server"));
}

void tst_Platform::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    // Only spaces may come before the number, and nothing after it: "   21" converts, while "\t5",
    // "80 " and "- 5" fail, as do hex forms and digits outside ASCII.
    QTest::newRow("digits") << "8080" << true << 8080;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "000000000000042" << true << 42;
    QTest::newRow("blanks before") << "   21" << true << 21;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("minus sign") << "-7" << true << -7;
    QTest::newRow("blanks before a sign") << "  -12" << true << -12;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written through long long because a plain -2147483648 applies the minus to 2147483648, which
    // does not fit an int.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("one above largest") << "2147483648" << false << 0;
    QTest::newRow("one below smallest") << "-2147483649" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("blanks after") << "80 " << false << 0;
    QTest::newRow("letters after") << "80a" << false << 0;
    QTest::newRow("letters") << "port" << false << 0;
    QTest::newRow("two signs") << "--5" << false << 0;
    QTest::newRow("dollar hex") << "$1F" << false << 0;
    QTest::newRow("0x hex") << "0x1F" << false << 0;
    QTest::newRow("tab before") << "\t5" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("full-width digits") << "８０" << false << 0;
}

void tst_Platform::strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    int result = 0;
    // For valid rows the failure text is expected to be empty; for invalid rows only the message
    // is checked, since the conversion never assigned a result.
    const QString failure = testsupport::FailureOf([&] { result = platform::StrToInt(text); });

    if (valid) {
        QCOMPARE(failure, QString());
        QCOMPARE(result, value);
    } else {
        // The message quotes the input as given, so the empty row expects "'' is not a valid
        // integer value".
        QCOMPARE(failure, QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void tst_Platform::fullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // Punctuate adds a full stop after a letter, a digit, a slash or a Chinese character, and
    // leaves alone a text that ends in a quote, a full stop, a blank or a parenthesis, and an
    // empty one.
    QTest::newRow("ends in a letter") << "Can't create new socket"
                                      << "Can't create new socket.";
    QTest::newRow("ends in a digit") << "Asynchronous socket error 10054"
                                     << "Asynchronous socket error 10054.";
    QTest::newRow("ends in a quote") << "on API 'bind'"
                                     << "on API 'bind'";
    QTest::newRow("ends in a full stop") << "Done."
                                         << "Done.";
    QTest::newRow("ends in a blank") << "text "
                                     << "text ";
    QTest::newRow("ends in a closing parenthesis") << "failed (5)"
                                                   << "failed (5)";
    QTest::newRow("ends in a slash") << "a/"
                                     << "a/.";
    QTest::newRow("ends in Chinese") << "端口"
                                     << "端口.";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_Platform::fullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    testsupport::BoxRecorder boxes;

    // Show is expected to present exactly one error box whose text is the punctuated message, so
    // the same rule is checked twice: once through Punctuate, once through what boxes recorded.
    ErrorReport::Show(message);

    QCOMPARE(ErrorReport::Punctuate(message), shown);
    QCOMPARE(boxes.Texts(), QStringList{shown});
    QCOMPARE(boxes.boxes.front().kind, ShownBox::Kind::Error);
    QCOMPARE(boxes.boxes.front().caption, QStringLiteral("server"));
}

void tst_Platform::guardTurnsFailuresIntoReports_data() {
    QTest::addColumn<Raised>("raised");
    QTest::addColumn<QString>("report");

    // ESocketError::ActiveChange carries its own text, which comes out with a full stop added;
    // "boom" becomes "boom."; an int yields the fixed "Unknown failure.".
    QTest::newRow("platform failure")
        << Raised::PlatformFailure << "Can't change value while socket is active.";
    QTest::newRow("standard failure") << Raised::StandardFailure << "boom.";
    QTest::newRow("anything else") << Raised::Other << "Unknown failure.";
}

void tst_Platform::guardTurnsFailuresIntoReports() {
    QFETCH(Raised, raised);
    QFETCH(QString, report);
    testsupport::BoxRecorder boxes;

    // Guarded wraps the lambda into a handler that must keep the exception from escaping: the test
    // goes on past handler() and expects a single error box.
    const auto handler = platform::Guarded([&] {
        if (raised == Raised::PlatformFailure)
            throw platform::ESocketError::ActiveChange();
        if (raised == Raised::StandardFailure)
            throw std::runtime_error("boom");
        throw 42;
    });
    handler();

    QCOMPARE(boxes.Texts(), QStringList{report});
    QCOMPARE(boxes.boxes.front().kind, ShownBox::Kind::Error);
}

// The box of a report runs a modal loop that goes on delivering notifications, whose handlers may
// fail in turn.
void tst_Platform::reportsRaisedWhileOneIsShownFollowIt() {
    // The recorder stands in for the box: for the first box it raises two more failures through
    // HandlerGuard while that box is still being presented, as a modal loop's notifications would.
    QStringList shown;
    bool presenting = false;
    bool nested = false;
    platform::BoxPresenter::SetRecorder([&](const ShownBox& box) {
        // nested becomes true only if the recorder is entered again before it returned, that is,
        // if a report opened its box inside another's.
        nested = nested || presenting;
        presenting = true;
        shown.append(box.text);
        if (shown.size() == 1) {
            HandlerGuard::Run([] { throw platform::ESocketError::Asynchronous(10053); });
            HandlerGuard::Run([] { throw platform::ESocketError::Asynchronous(10054); });
        }
        presenting = false;
    });

    // Expected order: "Can't create new socket." first, then one later box holding both
    // asynchronous errors, each punctuated, one per line.
    HandlerGuard::Run([] { throw platform::ESocketError::CannotCreate(); });
    // Resetting the recorder keeps it from catching the boxes of later tests.
    platform::BoxPresenter::SetRecorder(nullptr);

    QVERIFY(!nested);
    QCOMPARE(shown, QStringList({"Can't create new socket.",
                                 "Asynchronous socket error 10053.\nAsynchronous socket error 10054."}));
}

void tst_Platform::burstOfReportsIsGatheredIntoOneBox_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("lastLine");

    // The expected lines take kMaxGathered as 20: failures 0 to 19 are listed, and 100000 failures
    // leave 99980 for the closing "(n more)" line.
    QTest::newRow("as many as are listed") << ErrorReport::kMaxGathered << QStringLiteral("failure 19.");
    QTest::newRow("five more") << ErrorReport::kMaxGathered + 5 << QStringLiteral("(5 more)");
    QTest::newRow("a storm of 100,000") << 100000 << QStringLiteral("(99980 more)");
}

void tst_Platform::burstOfReportsIsGatheredIntoOneBox() {
    QFETCH(int, failures);
    QFETCH(QString, lastLine);
    QStringList shown;
    platform::BoxPresenter::SetRecorder([&](const ShownBox& box) {
        shown.append(box.text);
        // The burst is raised only during the first box (shown.size() == 1), so every one of its
        // failures arrives while a box is open and must be gathered.
        for (int i = 0; shown.size() == 1 && i < failures; ++i)
            ErrorReport::Show(QStringLiteral("failure %1").arg(i));
    });

    ErrorReport::Show(QStringLiteral("first"));
    platform::BoxPresenter::SetRecorder(nullptr);

    QCOMPARE(shown.size(), 2);
    const QStringList lines = shown.back().split(u'\n');
    // One line per listed failure, plus the "(n more)" line only when the burst exceeds
    // kMaxGathered; at exactly kMaxGathered no such line appears.
    QCOMPARE(lines.size(), ErrorReport::kMaxGathered + (failures > ErrorReport::kMaxGathered ? 1 : 0));
    QCOMPARE(lines.front(), QStringLiteral("failure 0."));
    QCOMPARE(lines.back(), lastLine);
    // The next failure after the burst has its own box again.
    testsupport::BoxRecorder boxes;
    // This box shows alone, which means gathering ended when the gathered box was shown.
    ErrorReport::Show(QStringLiteral("later"));
    QCOMPARE(boxes.Texts(), QStringList{"later."});
}

// While a box is open, what is kept for the next one is the same however many failures come.
void tst_Platform::gatheredFailuresStayBounded() {
    // kMaxKept is taken as 20 too, since 100000 - kMaxKept is expected to leave the same 99980 as
    // the gathered box.
    platform::GatheredFailures gathered;
    const auto keptCharacters = [&] {
        qsizetype characters = 0;
        for (const QString& text : gathered.Kept())
            characters += text.size();
        return characters;
    };
    const auto addFailures = [&](int from, int to) {
        // 10000 + i % 90000 always has five digits, between 10000 and 99999, so every message is
        // the same length and the character count shows whether more text is kept, whichever
        // messages are chosen.
        for (int i = from; i < to; ++i)
            gathered.Add(QStringLiteral("Asynchronous socket error %1.").arg(10000 + i % 90000));
    };

    addFailures(0, 100);
    const qsizetype keptAfterHundred = keptCharacters();
    // Past the first hundred failures, only the More count may grow, not the kept texts.
    addFailures(100, 100000);

    QCOMPARE(gathered.Kept().size(), platform::GatheredFailures::kMaxKept);
    QCOMPARE(keptCharacters(), keptAfterHundred);
    QCOMPARE(gathered.More(), 100000 - platform::GatheredFailures::kMaxKept);
    QVERIFY(gathered.Text().endsWith(QStringLiteral("\n(99980 more)")));
    gathered.Clear();
    // After Clear nothing is kept and Text gives an empty string, with no "(n more)" line.
    QVERIFY(gathered.IsEmpty());
    QCOMPARE(gathered.Text(), QString());
}

void tst_Platform::plainMessageBox() {
    testsupport::BoxRecorder boxes;

    platform::ShowMessage(QStringLiteral("请输入端口"));

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.front().kind, ShownBox::Kind::Plain);
    QCOMPARE(boxes.boxes.front().caption, QStringLiteral("server"));
    // A plain message keeps its text as given: unlike an error report, no full stop is added.
    QCOMPARE(boxes.boxes.front().text, QStringLiteral("请输入端口"));
}

void tst_Platform::labelGrowsFromItsPlace_data() {
    QTest::addColumn<QRect>("bounds");
    // laterPointSize is the font size set on the parent after SetBounds has placed the label.
    QTest::addColumn<int>("laterPointSize"); // the parent's font after the label was placed; 0: none
    QTest::newRow("room enough") << QRect(4, 5, 300, 60) << 0;
    // A 10 by 4 rectangle cannot hold the text at 9 points, so the label must grow to the right
    // and downwards past its bounds.
    QTest::newRow("too narrow and too low") << QRect(4, 5, 10, 4) << 0;
    QTest::newRow("the font grows after placing") << QRect(4, 5, 300, 60) << 48;
}

// A label placed like any other control keeps its place, and grows right and down from it only as
// far as its text needs: measured by the font's own metrics.
void tst_Platform::labelGrowsFromItsPlace() {
    QFETCH(QRect, bounds);
    QFETCH(int, laterPointSize);
    QWidget parent;
    QFont font = parent.font();
    font.setPointSize(9);
    parent.setFont(font);
    auto* label = new platform::TLabel(QStringLiteral("接收到的文本："), &parent);
    // The label does not set a font of its own, so it follows the parent's, including a font
    // changed after this call.
    platform::SetBounds(label, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    if (laterPointSize > 0) {
        font.setPointSize(laterPointSize);
        parent.setFont(font);
    }

    // Measured after any later font change, so the 48-point row requires the label to have grown
    // with the new font.
    const QSize needed = QFontMetrics(label->font()).size(0, label->text());
    QCOMPARE(label->pos(), bounds.topLeft());
    QVERIFY2(label->width() >= qMax(bounds.width(), needed.width()),
             qPrintable(QStringLiteral("width %1 for %2").arg(label->width()).arg(needed.width())));
    QVERIFY2(label->height() >= qMax(bounds.height(), needed.height()),
             qPrintable(QStringLiteral("height %1 for %2").arg(label->height()).arg(needed.height())));
    // Only when the text fits inside the given bounds must the size stay exactly as placed;
    // otherwise only the lower limits above apply.
    if (QRect(QPoint(), bounds.size()).contains(QRect(QPoint(), needed)))
        QCOMPARE(label->size(), bounds.size());
}

QTEST_MAIN(tst_Platform)
#include "tst_platform.moc"
