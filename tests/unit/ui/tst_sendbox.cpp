// The send box on its own: what reaches its text when keys act where one piece of a long line
// ends and the next begins, what is copied, and how a large paste goes in and comes out again.
// Expectations are the pasted texts changed by hand; the rows come from the toolkit's layout.

#include "SendBoxText.h"
#include "TApplication.h"
#include "TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <memory>

using platform::TMemo;
using testsupport::Letters;
using testsupport::PasteInto;
using testsupport::ShownRows;
using testsupport::Words;

namespace {

// Ends a wait for a paste that goes in over several passes; no speed is asserted with it.
constexpr int kPasteBoundMs = 60000;
// The random edits: seeds in CI, and edits per seed.
constexpr int kSeedsInCi = 8;
constexpr int kEditsPerSeed = 300;

std::unique_ptr<TMemo> ShownBox() {
    auto box = std::make_unique<TMemo>();
    box->resize(300, 238);
    box->show();
    box->setFocus();
    return box;
}

// The first place where one block of the box ends and the next, on the same line, begins: the
// end of the first piece of a long line.
int FirstPieceEnd(const TMemo& box) {
    return box.document()->firstBlock().length() - 1;
}

void PlaceCaret(TMemo& box, int position) {
    QTextCursor caret = box.textCursor();
    caret.setPosition(position);
    box.setTextCursor(caret);
}

// Where each place of the text a model holds lies in the box's document, found by walking its
// blocks beside the model: a block holds no line break, so a '\n' of the model between two blocks
// is a line break, and two blocks with nothing between them are pieces of one line. There the
// place has a second position, the start of the next piece.
struct Places {
    QList<int> position;      // for each place 0 ... size of the model
    QHash<int, int> secondAt; // place -> the next piece's start
    bool matches = true;      // the blocks hold exactly the model's text
};

Places PlacesOf(const TMemo& box, const QString& model) {
    Places places;
    qsizetype at = 0;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        if (block != box.document()->begin()) {
            if (at < model.size() && model[at] == u'\n')
                places.position.append(block.position() - 1), ++at;
            else
                places.secondAt.insert(int(at), block.position());
        }
        const QString text = block.text();
        places.matches = places.matches && QStringView(model).mid(at, text.size()) == text;
        for (qsizetype i = 0; i < text.size(); ++i, ++at)
            places.position.append(block.position() + int(i));
    }
    places.position.append(box.document()->characterCount() - 1);
    places.matches = places.matches && places.position.size() == model.size() + 1;
    return places;
}

} // namespace

class tst_SendBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::TApplication::Configure(QStringLiteral("client")); }

    // The caret stands at the end of the first piece (or at the start of the next, the same place
    // in the text); the key acts on the character on its side, as anywhere else in a line.
    void keysWherePiecesMeet_data() {
        QTest::addColumn<bool>("atNextStart");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("at");      // where the key acts, from the place where the pieces meet
        QTest::addColumn<int>("removed"); // characters it removes there, or that the 'z' typed next replaces

        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
        for (const bool atNextStart : {false, true}) {
            const QString side = atNextStart ? QStringLiteral(", at the next piece's start") : QString();
            const auto row = [&](const char* key) -> QTestData& {
                return QTest::newRow(qPrintable(QLatin1String(key) + side));
            };
            row("Backspace") << atNextStart << int(Qt::Key_Backspace) << none << -1 << 1;
            row("Delete") << atNextStart << int(Qt::Key_Delete) << none << 0 << 1;
            row("Left") << atNextStart << int(Qt::Key_Left) << none << -1 << 0;
            row("Right") << atNextStart << int(Qt::Key_Right) << none << 1 << 0;
            row("Shift+Left") << atNextStart << int(Qt::Key_Left) << shift << -1 << 1;
            row("Shift+Right") << atNextStart << int(Qt::Key_Right) << shift << 0 << 1;
        }
    }

    void keysWherePiecesMeet() {
        QFETCH(bool, atNextStart);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, at);
        QFETCH(int, removed);
        const QString pasted = Letters(6000);
        auto box = ShownBox();
        PasteInto(box.get(), pasted);
        QCOMPARE(box->Text(), pasted);
        const int place = FirstPieceEnd(*box);
        QVERIFY2(place < pasted.size(), "the line is held in one block");
        PlaceCaret(*box, place + (atNextStart ? 1 : 0));

        QTest::keyClick(box.get(), Qt::Key(key), modifiers);
        QTest::keyClick(box.get(), Qt::Key_Z);

        const QString expected = QString(pasted).remove(place + at, removed).insert(place + at, u'z');
        QCOMPARE(box->Text(), expected);
        QCOMPARE(ShownRows(box.get()).join(QString()), expected);
    }

    // Enter where pieces meet starts a line there: no empty row shows, and the text has one break.
    void enterWherePiecesMeet_data() {
        QTest::addColumn<bool>("atNextStart");
        QTest::newRow("at the piece's end") << false;
        QTest::newRow("at the next piece's start") << true;
    }

    void enterWherePiecesMeet() {
        QFETCH(bool, atNextStart);
        const QString pasted = Words(9000);
        auto box = ShownBox();
        PasteInto(box.get(), pasted);
        QCOMPARE(box->Text(), pasted); // all of it in, also where a busy machine spreads it over passes
        const int place = FirstPieceEnd(*box);
        PlaceCaret(*box, place + (atNextStart ? 1 : 0));
        QTest::keyClick(box.get(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(box->Text(), QString(pasted).insert(place, u'\n'));
        for (const QString& row : ShownRows(box.get()))
            QVERIFY2(!row.isEmpty(), "an empty row that is no line");
        QCOMPARE(box->CaretPosition(), place + 1);
    }

    // A line typed by hand past the pieces' bound: held whole, wrapped at its blanks.
    void longLineTypedByHand() {
        auto box = ShownBox();
        const QString typed = Words(10000);
        for (qsizetype at = 0; at < typed.size(); at += 50) {
            QInputMethodEvent commit; // as an input method puts in a phrase
            commit.setCommitString(typed.mid(at, 50));
            QApplication::sendEvent(box.get(), &commit);
        }
        QCOMPARE(box->Text(), typed);
        const QStringList rows = ShownRows(box.get());
        QCOMPARE(rows.join(QString()), typed);
        for (qsizetype i = 0; i + 1 < rows.size(); ++i)
            QVERIFY2(rows[i].endsWith(u' '), qPrintable(rows[i]));
        QTest::keyClick(box.get(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(box.get(), Qt::Key_Delete);
        QCOMPARE(box->Text(), typed.mid(1));
    }

    // What is copied is the text as typed: no break where a piece ends, the no-break space kept.
    void copyGivesTheTextAsTyped() {
        const QString pasted = QStringLiteral("a\u00A0b\u3000c\n") + Words(9000) + u'\n' + Letters(5000);
        auto box = ShownBox();
        PasteInto(box.get(), pasted);
        QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), pasted);
    }

    // A megabyte in many lines goes in over several passes; a key pressed meanwhile lands after
    // it, and one undo takes the whole paste back, one redo brings it again.
    void largePasteIsOneStep() {
        QString pasted;
        for (int line = 0; pasted.size() < (1 << 20); ++line)
            pasted += QStringLiteral("line %1 ").arg(line) + Words(56) + u'\n';
        auto box = ShownBox();
        PasteInto(box.get(), QStringLiteral("before "));
        PasteInto(box.get(), pasted);
        QTest::keyClick(box.get(), Qt::Key_Z); // while the paste may still be going in
        QCOMPARE(box->Text(), QStringLiteral("before ") + pasted + u'z');
        QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(box->Text(), QStringLiteral("before ") + pasted, kPasteBoundMs);
        QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), QStringLiteral("before "));
        QTest::keyClick(box.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(box->Text(), QStringLiteral("before ") + pasted);
    }

    // Glyphs the process has never shown are measured over passes of the event loop before their
    // text is laid out: the first showing of a few thousand Chinese characters used to be laid
    // out within the pass that took the paste. No other test here shows these characters.
    void newGlyphsGoInOverPasses() {
        QString pasted(4000, u' ');
        for (qsizetype i = 0; i < pasted.size(); ++i)
            pasted[i] = QChar(char16_t(0x7000 + i));
        auto box = ShownBox();
        PasteInto(box.get(), pasted);
        QVERIFY2(box->Inserting(), "all of it went in within the pass of the paste");
        QTRY_VERIFY_WITH_TIMEOUT(!box->Inserting(), kPasteBoundMs);
        QCOMPARE(box->Text(), pasted);
    }

    // Random edits at random places, long lines among them, against a model of the text: after
    // each, the box holds the model's text in its blocks, and reads it back whole.
    void randomEditsKeepTheText_data() {
        QTest::addColumn<quint32>("seed");
        // LINECHAT_SENDBOX_SEEDS=100 makes a longer run by hand.
        const int seeds = qEnvironmentVariableIsSet("LINECHAT_SENDBOX_SEEDS")
                              ? qEnvironmentVariableIntValue("LINECHAT_SENDBOX_SEEDS")
                              : kSeedsInCi;
        for (int seed = 1; seed <= seeds; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << quint32(seed);
    }

    void randomEditsKeepTheText() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        auto box = ShownBox();
        QString model;
        for (int step = 0; step < kEditsPerSeed; ++step) {
            const Places places = PlacesOf(*box, model);
            QVERIFY2(places.matches, qPrintable(QStringLiteral("step %1").arg(step)));
            // Half the edits where two pieces meet, where the box has the most to get right.
            const QList<int> meetings = places.secondAt.keys();
            const int place = !meetings.isEmpty() && random.bounded(2) == 1
                                  ? meetings[random.bounded(meetings.size())]
                                  : int(random.bounded(model.size() + 1));
            QTextCursor caret = box->textCursor();
            const bool second = places.secondAt.contains(place) && random.bounded(2) == 1;
            caret.setPosition(second ? places.secondAt[place] : places.position[place]);
            box->setTextCursor(caret);
            Edit(*box, model, place, random);
            QCOMPARE(box->Text(), model);
            if (random.bounded(4) == 0) { // undo, then redo: back where it was
                QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
                QTest::keyClick(box.get(), Qt::Key_Y, Qt::ControlModifier);
                QCOMPARE(box->Text(), model);
            }
        }
    }

private:
    // One edit at the caret, which stands at place of the model; the model changes alike.
    static void Edit(TMemo& box, QString& model, int place, QRandomGenerator& random) {
        switch (random.bounded(7)) {
        case 0:
            QTest::keyClicks(&box, QStringLiteral("ab c"));
            model.insert(place, QStringLiteral("ab c"));
            break;
        case 1:
            QTest::keyClick(&box, Qt::Key_Backspace);
            model.remove(qMax(place - 1, 0), place > 0 ? 1 : 0);
            break;
        case 2:
            QTest::keyClick(&box, Qt::Key_Delete);
            model.remove(place, 1);
            break;
        case 3:
            QTest::keyClick(&box, Qt::Key_Return, random.bounded(2) ? Qt::ControlModifier : Qt::NoModifier);
            model.insert(place, u'\n');
            break;
        case 4: {
            const qsizetype length = random.bounded(9000);
            const QString text = random.bounded(2) ? Words(length) : Letters(length);
            PasteInto(&box, text);
            model.insert(place, text);
            break;
        }
        case 5: { // select up to a few thousand characters after the caret, delete or cut them
            const int end = qMin(int(model.size()), place + int(random.bounded(5000)));
            QTextCursor selection = box.textCursor();
            selection.setPosition(PlacesOf(box, model).position[end], QTextCursor::KeepAnchor);
            box.setTextCursor(selection);
            const bool cut = random.bounded(2) == 1;
            QTest::keyClick(&box, cut ? Qt::Key_X : Qt::Key_Delete,
                            cut ? Qt::ControlModifier : Qt::NoModifier);
            if (cut && end > place) // with nothing selected, cutting leaves the clipboard alone
                QCOMPARE(QApplication::clipboard()->text(), model.mid(place, end - place));
            model.remove(place, end - place);
            break;
        }
        default: {
            QInputMethodEvent commit; // an input method's phrase, a no-break space in it
            commit.setCommitString(QStringLiteral("中文\u00A0字"));
            QApplication::sendEvent(&box, &commit);
            model.insert(place, QStringLiteral("中文\u00A0字"));
        }
        }
    }
};

QTEST_MAIN(tst_SendBox)
#include "tst_sendbox.moc"
