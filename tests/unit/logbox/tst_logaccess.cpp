// What a screen reader gets of the log box: a named, read-only text of many lines with the caret
// on the newest line, places on screen, the selection; and the events that tell it how the text
// changed, which, applied in order, must always rebuild the text the box holds.
#include "DroppedMarker.h"
#include "LogAnnouncer.h"
#include "LogLines.h"
#include "ShownLogBox.h"
#include "TApplication.h"
#include "TextUnitOracle.h"
#include "Watchdog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <climits>
#include <functional>

using platform::LogAnnouncer;
using platform::LogLines;

namespace {

using testkit::kDroppedMarker;

// The text as a screen reader knows it: the events applied to a copy, in order.
struct Listener {
    // Applies each insert or remove event to this copy, so that after all events the copy should
    // equal the box's text.
    void Hear(QAccessibleEvent& event) {
        if (event.type() == QAccessible::TextInserted) {
            const auto& inserted = static_cast<QAccessibleTextInsertEvent&>(event);
            // QString::insert would pad with spaces past the end; a fault is recorded so that such
            // an event cannot pass unnoticed.
            if (inserted.changePosition() > text.size())
                faults += QStringLiteral("insert past the end; ");
            text.insert(inserted.changePosition(), inserted.textInserted());
            insertions.append(inserted.textInserted());
        } else if (event.type() == QAccessible::TextRemoved) {
            const auto& removed = static_cast<QAccessibleTextRemoveEvent&>(event);
            // A removal must name exactly the text at its position in the copy, or the events and
            // the box have parted.
            if (text.mid(removed.changePosition(), removed.textRemoved().size()) != removed.textRemoved())
                faults += QStringLiteral("removed text that was not there; ");
            text.remove(removed.changePosition(), removed.textRemoved().size());
        }
    }

    QString text;
    // Compared in order with each row's expected insertions, so it checks how the text was told,
    // not only the result.
    QStringList insertions;
    // Empty when every event fitted the copy.
    QString faults;
};

} // namespace

class tst_LogAccess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("server")); }

    void namedReadOnlyText();
    void textWithCaretOnNewestLine_data();
    void textWithCaretOnNewestLine();
    void unitsAroundAnOffset();
    void unitsAtEveryOffset_data();
    void unitsAtEveryOffset();
    void selectionBothWays();
    void placesOnScreen();
    void eventsRebuildTheText_data();
    void eventsRebuildTheText();
};

void tst_LogAccess::namedReadOnlyText() {
    QWidget window;
    // The label is the box's buddy, and the accessible name is expected to come from it.
    auto* label = new QLabel(QStringLiteral("接收到的文本："), &window);
    auto* box = new platform::TLogBox(&window);
    label->setBuddy(box);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(label);
    layout->addWidget(box);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);
    // Editable-text role, but with the read-only state set.
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("接收到的文本："));
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->state().focusable);
    QVERIFY(accessible->textInterface() != nullptr);
}

void tst_LogAccess::textWithCaretOnNewestLine_data() {
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QString>("newest"); // the line the caret is on, as the reader reads it

    // An empty box has no line, so the caret is expected at offset 0 with nothing after it.
    QTest::newRow("empty") << QStringList() << QString();
    QTest::newRow("one entry") << QStringList{QStringLiteral("收到信息：你好")}
                               << QStringLiteral("收到信息：你好\n");
    QTest::newRow("entries") << QStringList{"first", "second"} << "second\n";
    QTest::newRow("an entry of lines") << QStringList{"first", "a\r\nb"} << "b\n";
    // An entry ending in a break leaves an empty last line, whose break alone is what the caret's
    // line reads.
    QTest::newRow("ending in a break") << QStringList{"a\n"} << "\n";
}

void tst_LogAccess::textWithCaretOnNewestLine() {
    QFETCH(QStringList, appends);
    QFETCH(QString, newest);

    ShownLogBox shown;
    for (const QString& append : appends)
        shown.box.AppendLine(append);
    QAccessibleTextInterface* text = shown.Accessible();
    QVERIFY(text != nullptr);
    const QString all = shown.box.Text();
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(text->text(0, -1), all);
    // Example: "first" and "second" give "first\nsecond\n", 13 long; newest "second\n" is 7 long,
    // so the caret is at 6.
    QCOMPARE(text->cursorPosition(), int(all.size() - newest.size()));
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end), newest);
    // The newest line runs to the very end of the text.
    QCOMPARE(end, int(all.size()));
}

void tst_LogAccess::unitsAroundAnOffset() {
    ShownLogBox shown;
    const QString emoji = QStringLiteral("😀");
    shown.box.AppendLine(QStringLiteral("first line"));
    shown.box.AppendLine(QStringLiteral("hello world ") + emoji);
    QAccessibleTextInterface* text = shown.Accessible();
    // The second line starts at 11, just after "first line\n".
    const int second = int(QStringLiteral("first line\n").size());
    int start = 0, end = 0;
    // Offset 7 of "hello world" falls inside "world"; trimmed so that the check holds whether or
    // not the unit takes the following blank.
    QCOMPARE(text->textAtOffset(second + 7, QAccessible::WordBoundary, &start, &end).trimmed(), "world");
    // "hello world " is 12 long, so this offset is the emoji's first code unit, and the character
    // unit must be its whole pair.
    QCOMPARE(text->textAtOffset(second + 12, QAccessible::CharBoundary, &start, &end), emoji);
    QCOMPARE(text->textAtOffset(second, QAccessible::ParagraphBoundary, &start, &end),
             QStringLiteral("hello world ") + emoji + u'\n');
    QCOMPARE(start, second);
    // Before the start of the second line comes the first line, with its break.
    QCOMPARE(text->textBeforeOffset(second, QAccessible::LineBoundary, &start, &end), "first line\n");
    QCOMPARE(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("hello world ") + emoji + u'\n');
    // NoBoundary answers with the whole text, whatever the offset.
    QCOMPARE(text->textAtOffset(0, QAccessible::NoBoundary, &start, &end), shown.box.Text());
}

// Every question a screen reader may ask, at every offset of lines of every shape: each is
// answered, at once, with the unit the Unicode rules give for the whole text. The line the box
// shows is a row: it holds the offset and lies within its line. After the last line break there is
// nothing: an empty unit at the end. Offsets outside the text get an empty unit.
void tst_LogAccess::unitsAtEveryOffset_data() {
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<qint64>("maxBytes");

    // The default bound is used where no line should be dropped.
    const qint64 unbounded = LogLines::kDefaultMaxBytes;
    QTest::newRow("received entry") << QStringList{QStringLiteral(
                                           "收到信息：你好，世界。Hello there. How are you?")}
                                    << unbounded;
    QTest::newRow("sent entry after an empty line")
        << QStringList{"", QStringLiteral("发送信息：ok")} << unbounded;
    QTest::newRow("starts with a blank") << QStringList{"  two blanks", " one"} << unbounded;
    QTest::newRow("starts with punctuation")
        << QStringList{QStringLiteral("，你好。"), "...ok!", QStringLiteral("“引号”")} << unbounded;
    QTest::newRow("Chinese sentences")
        << QStringList{QStringLiteral("中文句子。第二句！第三句？")} << unbounded;
    QTest::newRow("sentences to the line's end") << QStringList{"One. Two!  ", "end.", "?"} << unbounded;
    QTest::newRow("pairs and marks") << QStringList{QStringLiteral("😀e\u0301 x😀"), QStringLiteral("\u0301a")}
                                     << unbounded;
    QTest::newRow("line breaks inside") << QStringList{"a\r\nb\rc\n", "\n"} << unbounded;
    QTest::newRow("a row of its own per word")
        << QStringList{QStringLiteral("收到信息：") + QString(120, u'w') + " word. " + QString(90, u'v')}
        << unbounded;
    // Room for two lines of up to 24 UTF-16 units each, counting the break. "dropped one",
    // "dropped two" and the last entry cost 96, 96 and 92, which is 284 in all, more than the 240
    // allowed, so not all three are kept and the text has the marker line.
    const qint64 twoLines = 2 * (24 * 2 + LogLines::kLineBytes);
    QTest::newRow("the marker line") << QStringList{"dropped one", "dropped two",
                                                    QStringLiteral("收到信息：kept")}
                                     << twoLines;
    QTest::newRow("nothing") << QStringList() << unbounded;
}

void tst_LogAccess::unitsAtEveryOffset() {
    QFETCH(QStringList, appends);
    QFETCH(qint64, maxBytes);

    ShownLogBox shown;
    QVERIFY(shown.ready);
    shown.box.SetMaxBytes(maxBytes);
    for (const QString& append : appends)
        shown.box.AppendLine(append);
    shown.box.Flush();
    QAccessibleTextInterface* text = shown.Accessible();
    const QString all = shown.box.Text();
    const int count = int(all.size());
    testsupport::Watchdog watchdog;
    // Asks one of the three questions through a member-function pointer, inside watchdog.Watch.
    // Start and end come back through out-parameters into the unit, and the description returned
    // with it names the question for failure messages.
    const auto ask = [&](auto question, int offset, QAccessible::TextBoundaryType type, const char* how) {
        TextUnit unit;
        const QString what =
            QStringLiteral("%1 %2 at %3 of %4").arg(how, BoundaryName(type)).arg(offset).arg(count);
        unit.text =
            watchdog.Watch(what, [&] { return (text->*question)(offset, type, &unit.start, &unit.end); });
        return std::pair(unit, what);
    };
    using Question =
        QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    const Question at = &QAccessibleTextInterface::textAtOffset;
    const Question before = &QAccessibleTextInterface::textBeforeOffset;
    const Question after = &QAccessibleTextInterface::textAfterOffset;

    const auto types = {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                        QAccessible::ParagraphBoundary, QAccessible::LineBoundary};
    // Every boundary type at every offset in the text; offsets at the end and outside the text are
    // checked in the loop after this one.
    for (const auto type : types) {
        for (int offset = 0; offset < count; ++offset) {
            const auto [unit, what] = ask(at, offset, type, "at");
            const TextUnit paragraph = UnitOf(all, offset, QAccessible::ParagraphBoundary);
            // A line here is a row of the box's layout, which depends on its width, so the oracle
            // cannot give it. The row must hold the offset, lie within its paragraph and carry
            // exactly the text of its span.
            if (type == QAccessible::LineBoundary) {
                QVERIFY2(unit.start <= offset && offset < unit.end && paragraph.start <= unit.start &&
                             unit.end <= paragraph.end && unit == SpanOf(all, unit.start, unit.end),
                         qPrintable(what + ": " + Shown(unit)));
            } else {
                // Every other type must match the oracle's unit exactly.
                const TextUnit expected = UnitOf(all, offset, type);
                QVERIFY2(unit == expected,
                         qPrintable(what + ": " + Shown(unit) + ", not " + Shown(expected)));
            }
            const auto [previous, whatBefore] = ask(before, offset, type, "before");
            // The unit before must be the unit at the offset just before this one's start; at the
            // text's start it is the empty unit [0, 0).
            const TextUnit expectedBefore =
                unit.start == 0 ? TextUnit{} : ask(at, unit.start - 1, type, "at").first;
            QVERIFY2(previous == expectedBefore, qPrintable(whatBefore + ": " + Shown(previous)));
            const auto [next, whatAfter] = ask(after, offset, type, "after");
            const TextUnit expectedAfter =
                unit.end >= count ? TextUnit{{}, count, count} : ask(at, unit.end, type, "at").first;
            QVERIFY2(next == expectedAfter, qPrintable(whatAfter + ": " + Shown(next)));
        }
    }
    for (const auto type : types) {
        // After the last line break, an empty last line; before the text and past it, nothing.
        QCOMPARE(ask(at, count, type, "at").first, (TextUnit{{}, count, count}));
        if (count > 0)
            QCOMPARE(ask(before, count, type, "before").first, ask(at, count - 1, type, "at").first);
        // Negative offsets, one past the end and the int extremes must all get an empty unit from
        // each question.
        for (const int outside : {-1, -3, count + 1, INT_MAX, INT_MIN}) {
            const auto [unit, what] = ask(at, outside, type, "at");
            QVERIFY2(unit.text.isEmpty() && unit.start == unit.end, qPrintable(what));
            QVERIFY(ask(before, outside, type, "before").first.text.isEmpty());
            QVERIFY(ask(after, outside, type, "after").first.text.isEmpty());
        }
        // The test expects an offset of -2 to stand for the caret, so it must answer like the
        // caret's own offset.
        QCOMPARE(ask(at, -2, type, "at caret").first, ask(at, text->cursorPosition(), type, "at").first);
    }
}

void tst_LogAccess::selectionBothWays() {
    ShownLogBox shown;
    shown.box.AppendLine(QStringLiteral("收到信息：alpha"));
    shown.box.AppendLine(QStringLiteral("发送信息：bravo"));
    QAccessibleTextInterface* text = shown.Accessible();
    // A new box has no selection.
    QCOMPARE(text->selectionCount(), 0);

    // "收到信息：" is 5 long, so offset 5 is the 'a' of "alpha". The first line with its break is 11
    // long, so 16 falls just after "发送信息：" on the second line.
    text->setSelection(0, 5, 16);
    QCOMPARE(shown.box.SelectedText(), QStringLiteral("alpha\n发送信息："));
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(start, 5);
    QCOMPARE(end, 16);

    shown.box.SelectAll();
    text->selection(0, &start, &end);
    // After select all, the accessible selection covers the same text the box reports as selected.
    QCOMPARE(text->text(start, end), shown.box.SelectedText());
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
}

void tst_LogAccess::placesOnScreen() {
    ShownLogBox shown;
    QVERIFY(shown.ready);
    // Two hundred lines push the first line out of the view while the box follows the newest.
    shown.AppendNumbered(200);
    shown.box.Flush();
    QAccessibleTextInterface* text = shown.Accessible();
    const int newest = text->cursorPosition();
    // Two characters into the newest line; the rectangle is in global coordinates.
    const QRect place = text->characterRect(newest + 2);
    QVERIFY(!place.isEmpty());
    QVERIFY(QRect(shown.box.viewport()->mapToGlobal(QPoint()), shown.box.viewport()->size()).contains(place));
    // The rectangle's centre maps back to the same offset.
    QCOMPARE(text->offsetAtPoint(place.center()), newest + 2);
    QVERIFY(text->characterRect(0).isEmpty()); // scrolled out of view

    // Scrolling to the first line puts it on screen and stops the box following the newest line.
    text->scrollToSubstring(0, 4);
    QVERIFY(!text->characterRect(0).isEmpty());
    QVERIFY(!shown.box.IsFollowingNewest());
}

void tst_LogAccess::eventsRebuildTheText_data() {
    using Step = std::function<void(LogLines&, LogAnnouncer&)>;
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("insertions"); // every text told as inserted, in order

    // One step appending each text as its own entry, all before the next announcement.
    const auto append = [](const QStringList& texts) {
        return Step([texts](LogLines& lines, LogAnnouncer&) {
            for (const QString& text : texts)
                lines.Append(text);
        });
    };
    // Appends "line00", "line01" and so on, two digits each, so every line is 6 characters.
    const auto numbered = [](int count) {
        return Step([count](LogLines& lines, LogAnnouncer&) {
            for (int i = 0; i < count; ++i)
                lines.Append(QStringLiteral("line%1").arg(i, 2, 10, QChar(u'0')));
        });
    };
    const Step announce = [](LogLines&, LogAnnouncer& announcer) { announcer.Announce(); };
    const auto bound = [](qint64 bytes) {
        return Step([bytes](LogLines& lines, LogAnnouncer&) { lines.SetMaxBytes(bytes); });
    };
    // The clearing is announced before the lines are cleared.
    const Step clear = [](LogLines& lines, LogAnnouncer& announcer) {
        announcer.AnnounceClearing();
        lines.Clear();
    };
    // Each "lineNN\n" is 7 UTF-16 units, so this is room for four such lines.
    const qint64 fourLines = 4 * (7 * 2 + LogLines::kLineBytes);

    QTest::newRow("an entry a frame")
        << QList<Step>{append({"a"}), announce, append({"b\r\nc"}), announce} << QStringList{"a\n", "b\nc\n"};
    QTest::newRow("entries of one frame one by one")
        << QList<Step>{append({"a", "b\nc", "d"}), announce} << QStringList{"a\n", "b\nc\n", "d\n"};
    // The first kEntriesOneByOne - 1 entries are each told as an insertion of their own.
    QStringList flood;
    for (int i = 0; i < LogAnnouncer::kEntriesOneByOne - 1; ++i)
        flood.append(QStringLiteral("line%1\n").arg(i, 2, 10, QChar(u'0')));
    // The remaining entries, up to line39, are expected as one insertion.
    QString rest;
    for (int i = LogAnnouncer::kEntriesOneByOne - 1; i < 40; ++i)
        rest += QStringLiteral("line%1\n").arg(i, 2, 10, QChar(u'0'));
    QTest::newRow("a flood: the rest in one")
        << QList<Step>{numbered(40), announce} << flood + QStringList{rest};
    // Lines already told are dropped by later appends, and the marker is told in their place
    // before the lines kept after it.
    QTest::newRow("the bound drops told lines")
        << QList<Step>{bound(fourLines), append({"line01", "line02"}),
                       announce,         append({"line03", "line04", "line05"}),
                       announce,         append({"line06"}),
                       announce}
        << QStringList{"line01\n", "line02\n", kDroppedMarker + u'\n', "line04\n", "line05\n", "line06\n"};
    // Of line00 to line29, the ones dropped before any announcement are never told; only the kept
    // ones follow the marker.
    QTest::newRow("the bound drops lines never told")
        << QList<Step>{bound(fourLines), append({"line01"}), announce, numbered(30), announce}
        << QStringList{"line01\n", kDroppedMarker + u'\n', "line28\n", "line29\n"};
    // One entry of five lines is cut by the bound: the marker, then its two kept lines in a single
    // insertion.
    QTest::newRow("the bound cuts an entry")
        << QList<Step>{bound(fourLines), append({"line01\nline02\nline03\nline04\nline05"}), announce}
        << QStringList{kDroppedMarker + u'\n', "line04\nline05\n"};
    // The clearing is told as a removal, so only "c" follows "a" and "b" among the insertions.
    QTest::newRow("clearing removes everything")
        << QList<Step>{append({"a", "b"}), clear, announce, append({"c"}), announce}
        << QStringList{"a\n", "b\n", "c\n"};
}

void tst_LogAccess::eventsRebuildTheText() {
    using Step = std::function<void(LogLines&, LogAnnouncer&)>;
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, insertions);

    QObject box;
    LogLines lines;
    Listener listener;
    // Each event the announcer raises is handed to the listener, which rebuilds the text from
    // them.
    LogAnnouncer announcer(&box, lines, [&listener](QAccessibleEvent& event) { listener.Hear(event); });
    for (const Step& step : steps)
        step(lines, announcer);
    // One last announcement tells whatever the final step left untold.
    announcer.Announce();
    // The rebuilt text must match the lines exactly, every event must have fitted, and the
    // insertions must come in the expected order.
    QCOMPARE(listener.text, lines.Text());
    QCOMPARE(listener.faults, QString());
    QCOMPARE(listener.insertions, insertions);
}

QTEST_MAIN(tst_LogAccess)
#include "tst_logaccess.moc"
