// A randomized model test of the log box. A seeded generator interleaves what the box meets in a
// long run: appends of every shape (long texts without blanks, CR LF and lone CR, empty texts,
// combining marks, Chinese, surrogate pairs, the marker's own words), small bounds that drop lines,
// clearing, scrolling by keys, wheel, scroll bar and screen reader, resizes, selections by mouse
// and by screen reader, copies, the sender mark, the event loop with the background wrap's timer,
// and every question a screen reader asks (character, word, sentence, paragraph and line, at,
// before and after an offset). After each step it checks the box against LogModel, a plain list of
// the lines it should hold: the text, the selection and what is copied, the caret, the rows in view
// (each in range, each following the one above, the text consistent, the newest at the bottom while
// following, the same line on top while the user reads), each row's facts and tint, and the text a
// screen reader rebuilds from the insert and remove events it is sent.
//
// ctest runs the fixed seeds of kSeeds, kSteps steps each, times LINECHAT_RELIABILITY_SCALE (the
// sanitized run sets it lower). A longer hunt by hand, with other seeds and more steps:
//   QT_QPA_PLATFORM=offscreen LINECHAT_LOGMODEL_SEED=1000 LINECHAT_LOGMODEL_SEEDS=50
//   LINECHAT_LOGMODEL_STEPS=5000 build/asan/tests/unit/logbox/logbox_model
// runs seeds 1000 to 1049; a seed of thousands of steps under the sanitizers may need more than
// Qt Test's five minutes a test function (QTEST_FUNCTION_TIMEOUT=3600000). A failure names its seed
// and step and lists the steps before it; the same seed takes the same steps again (only where
// timers fire in the event loop may differ). A step that hangs fails after a minute.
#include "DroppedMarker.h"
#include "LogAnnouncer.h"
#include "LogModel.h"
#include "ShownLogBox.h"
#include "TApplication.h"
#include "TextUnitOracle.h"
#include "Watchdog.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <optional>

using platform::LogEntryFacts;

namespace {

constexpr quint32 kSeeds[] = {1, 2, 3, 4, 5, 6};
constexpr int kSteps = 500;
// Rows longer than this may settle as the background wrap passes the anchors of a long line.
constexpr qsizetype kSettledLineLength = 16 * 1024;

int Setting(const char* name, int fallback) {
    bool valid = false;
    const int value = qEnvironmentVariableIntValue(name, &valid);
    return valid && value > 0 ? value : fallback;
}

// Control characters as escapes, so that a step's text prints whole on one line.
QString Visible(QString text) {
    for (qsizetype at = text.size() - 1; at >= 0; --at) {
        if (text[at].unicode() < 0x20)
            text.replace(at, 1, QStringLiteral("\\x%1").arg(text[at].unicode(), 2, 16, QChar(u'0')));
    }
    return text;
}

int StepsPerSeed() {
    bool valid = false;
    const double scale = qEnvironmentVariable("LINECHAT_RELIABILITY_SCALE").toDouble(&valid);
    return Setting("LINECHAT_LOGMODEL_STEPS", int(kSteps * (valid && scale > 0 ? scale : 1.0)));
}

// The texts a log meets, each of a shape that once troubled some part of the box.
class Texts {
public:
    explicit Texts(QRandomGenerator& random)
        : random_(random) {}

    QString Any() {
        QString text = Shape(int(random_.bounded(13)));
        if (random_.bounded(3) == 0)
            text.prepend(QStringLiteral("收到信息："));
        return text;
    }
    QString Short() { return random_.bounded(2) ? Words(int(random_.bounded(1, 8))) : Chinese(20); }

private:
    QString Shape(int shape) {
        switch (shape) {
        case 0:
            return Short();
        case 1:
            return QStringLiteral("收到信息：") + Chinese(60);
        case 2:
            return LongWithoutBlanks();
        case 3:
            return Words(int(random_.bounded(300, 6000)));
        case 4:
            return WithBreaks();
        case 5:
            return {};
        case 6:
            return Marks();
        case 7:
            return Pairs();
        case 8:
            return testkit::kDroppedMarker;
        case 9:
            return Pick(
                {QStringLiteral("，你好。"), "...ok!", QStringLiteral("“引号”开头"), "?", " lead", "  "});
        case 10:
            return Pick({"One. Two!  Three? ", QStringLiteral("第一句。第二句！"), "end.", "Mr. Smith. Go"});
        case 11:
            return QString(QChar(u'\0')) + "<b>x</b>\t\x1b[31m" + QChar(0xD800) + "z";
        default:
            return Chinese(int(random_.bounded(1, 400)));
        }
    }
    QString Pick(const QStringList& texts) { return texts[int(random_.bounded(int(texts.size())))]; }
    QString Words(int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += i > 0 ? QStringLiteral(" ") : QString();
            for (int length = int(random_.bounded(1, 12)); length > 0; --length)
                text += QChar(u'a' + random_.bounded(26));
        }
        return text;
    }
    QString Chinese(int count) {
        static const QString kCharacters = QStringLiteral("收到信息中文字你好世界，。！？：“”𠀀");
        QString text;
        while (text.size() < count) {
            const int at = int(random_.bounded(int(kCharacters.size())));
            text += kCharacters[at].isSurrogate()
                        ? kCharacters.mid(at - (kCharacters[at].isLowSurrogate() ? 1 : 0), 2)
                        : QString(kCharacters[at]);
        }
        return text;
    }
    // Mostly a few hundred characters; now and then one far longer than a screen, wrapped in the
    // background while it shows.
    QString LongWithoutBlanks() {
        const qsizetype sizes[] = {600, 3000, 20000, 200000};
        const int pick = int(random_.bounded(100));
        const qsizetype size = sizes[pick < 50 ? 0 : pick < 80 ? 1 : pick < 95 ? 2 : 3];
        const QString unit = Pick({"x", QStringLiteral("中"), QStringLiteral("😀"), "ab"});
        return unit.repeated(size / unit.size());
    }
    QString WithBreaks() {
        const QStringList breaks{"\r\n", "\r", "\n", "\r\r\n", "\n\r"};
        QString text = random_.bounded(4) == 0 ? Pick(breaks) : QString();
        for (int pieces = int(random_.bounded(1, 5)); pieces > 0; --pieces)
            text += Short() + Pick(breaks);
        return random_.bounded(2) ? text + Short() : text;
    }
    QString Marks() {
        return Pick({QStringLiteral("e\u0301").repeated(int(random_.bounded(1, 600))),
                     QStringLiteral("\u0301\u0302a"), "x" + QString(40, QChar(0x0301))});
    }
    QString Pairs() {
        return Pick({QStringLiteral("😀").repeated(int(random_.bounded(1, 400))), QStringLiteral("𠀀𠀁 a"),
                     QStringLiteral("🇨🇳🇨🇳🇨"), QStringLiteral("👩‍💻 x"),
                     QString(QChar(0xDC00)) + "y" + QChar(0xD83D)});
    }

    QRandomGenerator& random_;
};

// The text a screen reader knows from the events it is sent, applied in order.
struct Listener {
    void Hear(QAccessibleEvent* event) {
        if (event->object() != box)
            return;
        if (event->type() == QAccessible::TextInserted) {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            if (inserted->changePosition() > text.size())
                faults += QStringLiteral("insert past the end; ");
            text.insert(inserted->changePosition(), inserted->textInserted());
        } else if (event->type() == QAccessible::TextRemoved) {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            if (text.mid(removed->changePosition(), removed->textRemoved().size()) != removed->textRemoved())
                faults += QStringLiteral("removed text that was not there; ");
            text.remove(removed->changePosition(), removed->textRemoved().size());
        } else if (event->type() == QAccessible::TextCaretMoved) {
            caret = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        }
    }

    QObject* box = nullptr;
    QString text;
    QString faults;
    std::optional<int> caret;
};

Listener* gListener = nullptr;

// A row in view: its text as a screen reader reads it and its band in the viewport.
struct Row {
    TextUnit unit;
    QRect band;
};

// One seed's run: the box, the model, and the steps.
class ModelRun {
public:
    explicit ModelRun(quint32 seed)
        : random_(seed)
        , texts_(random_) {
        listener_.box = &shown_.box;
        gListener = &listener_;
    }
    ~ModelRun() { gListener = nullptr; }

    // Runs the steps; returns what went wrong, with the steps that led there, or nothing.
    QString Run(int steps) {
        if (!shown_.ready)
            return QStringLiteral("the box never showed");
        for (int step = 0; step < steps; ++step) {
            QString fault;
            watchdog_.Watch(
                QStringLiteral("step %1 after %2").arg(step).arg(trail_.join(QStringLiteral("; "))),
                [&] { fault = Step(); });
            if (!fault.isEmpty())
                return QStringLiteral("step %1: %2\n  after: %3")
                    .arg(step)
                    .arg(fault, trail_.join(QStringLiteral("\n  ")));
        }
        shown_.box.Flush();
        return CheckAnnounced();
    }

private:
    using Action = QString (ModelRun::*)();
    struct Kind {
        int weight;
        Action action;
        bool keepsTop; // the user keeps reading the same line unless the bound drops it
    };

    QString Step() {
        static const Kind kinds[] = {
            {22, &ModelRun::Append, true},
            {3, &ModelRun::Flood, true},
            {4, &ModelRun::Bound, true},
            {1, &ModelRun::ClearAll, false},
            {8, &ModelRun::Key, false},
            {3, &ModelRun::Wheel, false},
            {3, &ModelRun::ScrollBar, false},
            {2, &ModelRun::ScrollToSubstring, false},
            {3, &ModelRun::Resize, false},
            {4, &ModelRun::MouseSelection, true},
            {4, &ModelRun::ReaderSelection, true},
            {3, &ModelRun::Copy, true},
            {2, &ModelRun::Mark, true},
            {8, &ModelRun::Wait, true},
            {5, &ModelRun::Flush, true},
            {8, &ModelRun::Questions, true},
        };
        int total = 0;
        for (const Kind& kind : kinds)
            total += kind.weight;
        int pick = int(random_.bounded(total));
        const Kind* chosen = kinds;
        while (pick >= chosen->weight)
            pick -= (chosen++)->weight;

        const std::optional<Top> before = TopRead();
        listener_.caret.reset();
        const QString done = (this->*chosen->action)();
        trail_.append(Visible(done.section(QStringLiteral(" → "), 0, 0)));
        if (trail_.size() > 25)
            trail_.removeFirst();
        if (const QString fault = done.section(QStringLiteral(" → "), 1); !fault.isEmpty())
            return fault;
        return Check(chosen->keepsTop ? before : std::nullopt);
    }

    // --- the steps; each says what it did, and after " → " what went wrong if something did ----

    QString Append() {
        const QString text = texts_.Any();
        const QString sender = Sender();
        shown_.box.AppendLine(text, {sender, 0});
        model_.Append(text, sender);
        return QStringLiteral("append %1 characters \"%2\" from \"%3\"")
            .arg(text.size())
            .arg(text.left(20), sender);
    }
    QString Flood() {
        const int count = int(random_.bounded(5, 300));
        for (int i = 0; i < count; ++i) {
            const QString text = texts_.Short();
            const QString sender = Sender();
            shown_.box.AppendLine(text, {sender, 0});
            model_.Append(text, sender);
        }
        return QStringLiteral("flood of %1").arg(count);
    }
    QString Bound() {
        const qint64 bounds[] = {150, 400, 1000, 4000, 20000, 200000, 2000000, qint64(64) * 1024 * 1024};
        const qint64 bound = bounds[random_.bounded(int(std::size(bounds)))];
        shown_.box.SetMaxBytes(bound);
        model_.SetMaxBytes(bound);
        return QStringLiteral("bound %1").arg(bound);
    }
    QString ClearAll() {
        shown_.box.Clear();
        model_.Clear();
        if (listener_.text != QString())
            return QStringLiteral("clear → a screen reader still knows \"%1\"").arg(listener_.text.left(40));
        return QStringLiteral("clear");
    }
    QString Key() {
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Home, Qt::ControlModifier},
                                                                  {Qt::Key_End, Qt::ControlModifier},
                                                                  {Qt::Key_PageUp, {}},
                                                                  {Qt::Key_PageDown, {}},
                                                                  {Qt::Key_Up, {}},
                                                                  {Qt::Key_Down, {}}};
        const auto [key, modifiers] = keys[random_.bounded(int(std::size(keys)))];
        QTest::keyClick(&shown_.box, key, modifiers);
        const QString done = QStringLiteral("key %1").arg(QKeySequence(key | modifiers).toString());
        if (key == Qt::Key_End && !shown_.box.IsFollowingNewest())
            return done + QStringLiteral(" → does not follow the newest line");
        return done;
    }
    QString Wheel() {
        const int notches = int(random_.bounded(-6, 7));
        shown_.Wheel(notches);
        return QStringLiteral("wheel %1").arg(notches);
    }
    QString ScrollBar() {
        QScrollBar* bar = shown_.Bar();
        const int value = int(random_.bounded(bar->maximum() + 1));
        bar->setValue(value);
        return QStringLiteral("scroll bar to %1 of %2").arg(value).arg(bar->maximum());
    }
    QString ScrollToSubstring() {
        const int offset = RandomOffset();
        Reader()->scrollToSubstring(offset, offset);
        return QStringLiteral("screen reader scrolls to %1").arg(offset);
    }
    QString Resize() {
        const QSize size(int(random_.bounded(40, 600)), int(random_.bounded(20, 400)));
        shown_.box.resize(size);
        return QStringLiteral("resize to %1x%2").arg(size.width()).arg(size.height());
    }
    // From one point of the view to another; with Shift the selection grows from its old anchor.
    QString MouseSelection() {
        shown_.box.Flush(); // so that no frame moves the rows between pointing and pressing
        QWidget* view = shown_.box.viewport();
        const auto point = [&] {
            return QPoint(int(random_.bounded(view->width())), int(random_.bounded(view->height())));
        };
        const QPoint from = point(), to = point();
        const bool extend = random_.bounded(4) == 0;
        const LogModel::Place anchor = extend ? model_.SelectionAnchor() : model_.PlaceAt(OffsetAt(from));
        const LogModel::Place cursor = model_.PlaceAt(OffsetAt(to));
        QTest::mousePress(view, Qt::LeftButton, extend ? Qt::ShiftModifier : Qt::NoModifier, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        model_.Select(anchor, cursor);
        return QStringLiteral("mouse %1 from %2,%3 to %4,%5%6")
            .arg(extend ? "extends" : "selects")
            .arg(from.x())
            .arg(from.y())
            .arg(to.x())
            .arg(to.y())
            .arg(CaretTold());
    }
    // A selection tells a screen reader where the caret now is.
    QString CaretTold() {
        if (listener_.caret != Reader()->cursorPosition())
            return QStringLiteral(" → told a screen reader of the caret at %1, not %2")
                .arg(listener_.caret.value_or(-1))
                .arg(Reader()->cursorPosition());
        return {};
    }
    QString ReaderSelection() {
        const int start = RandomOffset(), end = RandomOffset();
        switch (random_.bounded(5)) {
        case 0:
            Reader()->setSelection(0, start, end);
            model_.Select(model_.PlaceAt(start), model_.PlaceAt(end));
            return QStringLiteral("screen reader selects %1 to %2").arg(start).arg(end) + CaretTold();
        case 1:
            Reader()->setCursorPosition(start);
            model_.Select(model_.PlaceAt(start), model_.PlaceAt(start));
            return QStringLiteral("screen reader puts the caret at %1").arg(start) + CaretTold();
        case 2:
            Reader()->removeSelection(0);
            model_.Select(model_.SelectionAnchor(), model_.SelectionAnchor());
            return QStringLiteral("screen reader removes the selection") + CaretTold();
        default:
            QTest::keyClick(&shown_.box, Qt::Key_A, Qt::ControlModifier);
            model_.Select(model_.PlaceAt(0), model_.PlaceAt(model_.Length()));
            return QStringLiteral("Ctrl+A") + CaretTold();
        }
    }
    QString Copy() {
        const QString untouched = QStringLiteral("(nothing copied)");
        QApplication::clipboard()->setText(untouched);
        QTest::keyClick(&shown_.box, Qt::Key_C, Qt::ControlModifier);
        const QString expected = model_.Selection() ? model_.SelectedText() : untouched;
        if (QApplication::clipboard()->text() != expected)
            return QStringLiteral("Ctrl+C → copied \"%1\", not \"%2\"")
                .arg(QApplication::clipboard()->text().left(60), expected.left(60));
        return QStringLiteral("Ctrl+C");
    }
    QString Mark() {
        const QString sender = random_.bounded(3) == 0 ? QString() : Sender();
        shown_.box.MarkSender(sender);
        marked_ = sender;
        return QStringLiteral("mark \"%1\"").arg(sender);
    }
    QString Wait() {
        const int ms = int(random_.bounded(40));
        QTest::qWait(ms);
        return QStringLiteral("event loop for %1 ms").arg(ms);
    }
    // A frame at once: the screen reader has been told everything, the view follows if it should.
    QString Flush() {
        shown_.box.Flush();
        QString fault = CheckAnnounced();
        if (fault.isEmpty() && shown_.box.IsFollowingNewest()) {
            const QList<Row> rows = RowsInView();
            if (!rows.isEmpty() && rows.back().unit.end != model_.Length())
                fault = QStringLiteral("following, but the last row in view is %1 of %2")
                            .arg(Shown(rows.back().unit))
                            .arg(model_.Length());
        }
        return QStringLiteral("flush") + (fault.isEmpty() ? QString() : " → " + fault);
    }
    QString Questions() {
        QList<int> offsets{-1, -2, int(model_.Length()), int(model_.Length()) + 3};
        for (int i = 0; i < 4; ++i)
            offsets.append(RandomOffset());
        // Where a screen reader mostly asks: at the start of a row in view.
        if (const QList<Row> rows = RowsInView(); !rows.isEmpty()) {
            for (int i = 0; i < 2; ++i)
                offsets.append(rows[int(random_.bounded(int(rows.size())))].unit.start);
        }
        for (const int offset : offsets) {
            for (const auto type :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                  QAccessible::ParagraphBoundary, QAccessible::LineBoundary}) {
                if (const QString fault = CheckUnits(offset, type); !fault.isEmpty())
                    return QStringLiteral("questions → ") + fault;
            }
        }
        return QStringLiteral("questions at %1 offsets").arg(offsets.size());
    }

    // --- the checks ----------------------------------------------------------------------------

    struct Top {
        qint64 serial;
        qsizetype offset; // in its line
        qsizetype lineSize;
        qint64 drops; // of the model when it was read
    };

    QString Check(const std::optional<Top>& before) {
        if (QString fault = model_.Follow(shown_.box.Text()); !fault.isEmpty())
            return fault;
        if (shown_.box.LineCount() != model_.Held().size() || shown_.box.Length() != model_.Length())
            return QStringLiteral("counts %1 lines of %2 characters")
                .arg(shown_.box.LineCount())
                .arg(shown_.box.Length());
        if (QString fault = CheckSelection(); !fault.isEmpty())
            return fault;
        const QList<Row> rows = RowsInView();
        if (!rowFault_.isEmpty())
            return rowFault_;
        if (QString fault = CheckTop(before); !fault.isEmpty())
            return fault;
        return CheckRowFacts(rows);
    }

    QString CheckSelection() {
        int start = 0, end = 0;
        Reader()->selection(0, &start, &end);
        const auto expected = model_.Selection().value_or(std::pair<qsizetype, qsizetype>(0, 0));
        if (shown_.box.SelectedText() != model_.SelectedText())
            return QStringLiteral("selects %1 to %2, \"%3\", not %4 to %5, \"%6\"")
                .arg(start)
                .arg(end)
                .arg(shown_.box.SelectedText().left(60))
                .arg(expected.first)
                .arg(expected.second)
                .arg(model_.SelectedText().left(60));
        if (start != expected.first || end != expected.second)
            return QStringLiteral("tells a screen reader the selection is %1 to %2, not %3 to %4")
                .arg(start)
                .arg(end)
                .arg(expected.first)
                .arg(expected.second);
        if (Reader()->cursorPosition() != model_.Caret())
            return QStringLiteral("has the caret at %1, not %2")
                .arg(Reader()->cursorPosition())
                .arg(model_.Caret());
        return {};
    }

    // The rows from the top of the view down, as a screen reader finds them by pointing at the left
    // edge: each starts where the one above ended, lies within its line and reads the model's text.
    QList<Row> RowsInView() {
        rowFault_.clear();
        QList<Row> rows;
        QWidget* view = shown_.box.viewport();
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        const QString text = model_.Text();
        for (int y = 0; y < view->height() && !text.isEmpty();) {
            const int offset = Reader()->offsetAtPoint(origin + QPoint(0, y));
            Row row;
            row.unit.text =
                Reader()->textAtOffset(offset, QAccessible::LineBoundary, &row.unit.start, &row.unit.end);
            if (!rows.isEmpty() && row.unit == rows.back().unit)
                break; // below the last row
            const TextUnit line =
                UnitOf(text, qBound(0, offset, int(text.size()) - 1), QAccessible::ParagraphBoundary);
            const QRect place = Reader()->characterRect(offset).translated(-origin);
            row.band = QRect(0, place.top(), view->width(), place.height());
            if (offset < 0 || offset >= text.size() || row.unit.start != offset || row.unit.end <= offset ||
                row.unit.start < line.start || row.unit.end > line.end ||
                row.unit != SpanOf(text, row.unit.start, row.unit.end))
                rowFault_ = QStringLiteral("at y %1 the row is %2 (pointed at %3)")
                                .arg(y)
                                .arg(Shown(row.unit))
                                .arg(offset);
            else if (!rows.isEmpty() && row.unit.start != rows.back().unit.end)
                rowFault_ = QStringLiteral("row %1 follows %2").arg(Shown(row.unit), Shown(rows.back().unit));
            else if (place.height() <= 0 || place.top() > y || place.bottom() < y)
                rowFault_ = QStringLiteral("row %1 at y %2 is placed at %3..%4")
                                .arg(Shown(row.unit))
                                .arg(y)
                                .arg(place.top())
                                .arg(place.bottom());
            if (!rowFault_.isEmpty())
                return rows;
            rows.append(row);
            y = place.bottom() + 1;
        }
        if (!rows.isEmpty() && rows.front().band.top() != 0)
            rowFault_ = QStringLiteral("the first row in view starts at y %1").arg(rows.front().band.top());
        return rows;
    }

    std::optional<Top> TopRead() {
        if (shown_.box.IsFollowingNewest() || model_.Length() == 0)
            return std::nullopt;
        const QList<Row> rows = RowsInView();
        if (rows.isEmpty())
            return std::nullopt;
        const qsizetype offset = rows.front().unit.start;
        const LogModel::Line line = model_.LineAt(offset);
        return Top{line.serial, offset - model_.LineStart(offset), line.text.size(), model_.Drops()};
    }

    // While the user reads older lines, the line on top stays, and where its rows are known
    // exactly its row too; only when the bound drops it does the marker take its place.
    QString CheckTop(const std::optional<Top>& before) {
        const std::optional<Top> after = TopRead();
        if (!before || !after)
            return {};
        const bool dropped =
            model_.Drops() > before->drops && (before->serial < 0 || before->serial < model_.FirstSerial());
        const Top expected = dropped ? Top{-1, 0, 0, 0} : *before;
        const bool sameRow = after->offset == expected.offset || expected.lineSize > kSettledLineLength;
        if (after->serial != expected.serial || !sameRow)
            return QStringLiteral("the view moved from line %1 at %2 to line %3 at %4")
                .arg(before->serial)
                .arg(before->offset)
                .arg(after->serial)
                .arg(after->offset);
        return {};
    }

    // Each row tells its own entry's facts, and is tinted when its sender is marked.
    QString CheckRowFacts(const QList<Row>& rows) {
        if (rows.isEmpty())
            return {};
        shown_.box.clearFocus(); // a focused box's frame runs along both edges, as a tint does
        const QImage image = shown_.box.viewport()->grab().toImage();
        const QRgb base = shown_.box.palette().color(QPalette::Base).rgb();
        for (const Row& row : rows) {
            const LogModel::Line line = model_.LineAt(row.unit.start);
            // The last row may be cut off at the bottom of the view.
            const QPoint inRow(row.band.width() / 2, qMin(row.band.center().y(), image.height() - 1));
            if (shown_.box.EntryDescriptionAt(inRow) != line.sender)
                return QStringLiteral("row %1 tells \"%2\", not \"%3\"")
                    .arg(Shown(row.unit), shown_.box.EntryDescriptionAt(inRow), line.sender);
            // The tint fills the row's band from edge to edge. Ink may reach one edge (a glyph wider than
            // a narrow box, a selected blank hanging past the end), hardly both.
            const bool tinted =
                image.pixel(0, inRow.y()) != base && image.pixel(image.width() - 1, inRow.y()) != base;
            if (tinted != (!marked_.isEmpty() && line.sender == marked_))
                return QStringLiteral("row %1 of \"%2\" is %3 while \"%4\" is marked")
                    .arg(Shown(row.unit), line.sender, tinted ? "tinted" : "plain", marked_);
        }
        return {};
    }

    QString CheckAnnounced() {
        if (!listener_.faults.isEmpty())
            return QStringLiteral("a screen reader was told: ") + listener_.faults;
        if (listener_.text != shown_.box.Text())
            return QStringLiteral(
                       "a screen reader knows %1 characters from \"%2\", the box holds %3 from \"%4\"")
                .arg(listener_.text.size())
                .arg(listener_.text.left(30))
                .arg(shown_.box.Length())
                .arg(shown_.box.Text().left(30));
        return {};
    }

    // One question at, before and after the offset, against the Unicode rules run over the model's
    // line; a row is checked for lying within its line.
    QString CheckUnits(int offset, QAccessible::TextBoundaryType type) {
        const int count = int(model_.Length());
        const QString text = model_.Text();
        const auto ask = [&](auto question, int at) {
            TextUnit unit;
            unit.text = (Reader()->*question)(at, type, &unit.start, &unit.end);
            return unit;
        };
        using Question =
            QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
        const Question at = &QAccessibleTextInterface::textAtOffset;
        const Question before = &QAccessibleTextInterface::textBeforeOffset;
        const Question after = &QAccessibleTextInterface::textAfterOffset;
        const int where = offset == -2 ? Reader()->cursorPosition() : offset;
        const TextUnit unit = ask(at, offset);
        const QString what = QStringLiteral("%1 at %2 of %3: %4")
                                 .arg(BoundaryName(type))
                                 .arg(offset)
                                 .arg(count)
                                 .arg(Shown(unit));
        if (where < 0 || where >= count) {
            const bool fine =
                unit.text.isEmpty() && unit.start == unit.end && (where != count || unit.start == count);
            return fine ? QString() : what;
        }
        const qsizetype lineStart = model_.LineStart(where);
        const QString paragraph = model_.LineAt(where).text + u'\n';
        TextUnit expected = UnitOf(paragraph, int(where - lineStart), type);
        expected = SpanOf(text, int(lineStart + expected.start), int(lineStart + expected.end));
        if (type == QAccessible::LineBoundary) {
            if (unit.start > where || unit.end <= where || unit.start < lineStart ||
                unit.end > lineStart + paragraph.size() || unit != SpanOf(text, unit.start, unit.end))
                return what;
        } else if (unit != expected) {
            return what + QStringLiteral(", not ") + Shown(expected);
        }
        // The rows of a line longer than that may settle as any question carries the exact wrap on:
        // the row before or after is then asked against rows that have changed.
        if (type == QAccessible::LineBoundary && paragraph.size() > kSettledLineLength)
            return {};
        const TextUnit previous = ask(before, offset);
        if (previous != (unit.start == 0 ? TextUnit{} : ask(at, unit.start - 1)))
            return what + QStringLiteral("; before it %1").arg(Shown(previous));
        const TextUnit next = ask(after, offset);
        if (next != (unit.end >= count ? TextUnit{{}, count, count} : ask(at, unit.end)))
            return what + QStringLiteral("; after it %1").arg(Shown(next));
        return {};
    }

    // --- helpers -------------------------------------------------------------------------------

    QAccessibleTextInterface* Reader() { return shown_.Accessible(); }
    int OffsetAt(const QPoint& point) {
        return Reader()->offsetAtPoint(shown_.box.viewport()->mapToGlobal(point));
    }
    // Mostly within the text; now and then at its end or outside it.
    int RandomOffset() {
        const int count = int(model_.Length());
        const int pick = int(random_.bounded(20));
        if (pick == 0)
            return -1 - int(random_.bounded(3));
        if (pick == 1)
            return count + int(random_.bounded(3));
        return count == 0 ? 0 : int(random_.bounded(count));
    }
    QString Sender() {
        static const QStringList kSenders{{},
                                          QStringLiteral("Client Socket1 · 10.0.0.2:5123"),
                                          QStringLiteral("Client Socket2 · 10.0.0.3:4000"),
                                          QStringLiteral("对方")};
        return kSenders[int(random_.bounded(int(kSenders.size())))];
    }

    QRandomGenerator random_;
    Texts texts_;
    Listener listener_;
    ShownLogBox shown_;
    LogModel model_;
    QString marked_;
    QString rowFault_;
    QStringList trail_;
    testsupport::Watchdog watchdog_{std::chrono::seconds(60)};
};

} // namespace

class tst_LogModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        platform::TApplication::Configure(QStringLiteral("server"));
        // What the box tells a screen reader comes here: the offscreen platform has no reader.
        platform::LogAnnouncer::SetRecorder([](QAccessibleEvent& event) {
            if (gListener)
                gListener->Hear(&event);
        });
    }

    void boxFollowsTheModel_data();
    void boxFollowsTheModel();
};

void tst_LogModel::boxFollowsTheModel_data() {
    QTest::addColumn<quint32>("seed");
    const int first = Setting("LINECHAT_LOGMODEL_SEED", 0);
    if (first == 0) {
        for (const quint32 seed : kSeeds)
            QTest::addRow("seed %u", seed) << seed;
        return;
    }
    for (int seed = first; seed < first + Setting("LINECHAT_LOGMODEL_SEEDS", 1); ++seed)
        QTest::addRow("seed %d", seed) << quint32(seed);
}

void tst_LogModel::boxFollowsTheModel() {
    QFETCH(quint32, seed);
    ModelRun run(seed);
    const QString fault = run.Run(StepsPerSeed());
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("seed %1, ").arg(seed) + fault));
}

QTEST_MAIN(tst_LogModel)
#include "tst_logmodel.moc"
