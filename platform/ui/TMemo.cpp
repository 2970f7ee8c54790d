#include "TMemo.h"

#include "MemoInsertion.h"
#include "MemoPieces.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace platform {

namespace {

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool MatchesAny(const QKeyEvent* event, std::initializer_list<QKeySequence::StandardKey> keys) {
    for (const QKeySequence::StandardKey key : keys)
        if (event->matches(key))
            return true;
    return false;
}

bool Selects(const QKeyEvent* event) {
    return MatchesAny(event, {QKeySequence::SelectPreviousChar, QKeySequence::SelectPreviousWord,
                              QKeySequence::SelectNextChar, QKeySequence::SelectNextWord});
}

// Keys that act on the character before the caret, and keys that act on the one after it.
bool ActsBackward(const QKeyEvent* event) {
    return MatchesAny(event, {QKeySequence::Backspace, QKeySequence::DeleteStartOfWord,
                              QKeySequence::MoveToPreviousChar, QKeySequence::MoveToPreviousWord,
                              QKeySequence::SelectPreviousChar, QKeySequence::SelectPreviousWord});
}

bool ActsForward(const QKeyEvent* event) {
    return MatchesAny(event, {QKeySequence::Delete, QKeySequence::DeleteEndOfWord,
                              QKeySequence::MoveToNextChar, QKeySequence::MoveToNextWord,
                              QKeySequence::SelectNextChar, QKeySequence::SelectNextWord});
}

// Input that changes the text or moves the caret: a paste still going in goes in before it.
bool EditsOrMoves(QEvent::Type type) {
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , insertion_(new MemoInsertion(*this)) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true); // Tab moves on to the next control, as in a memo that does not want tabs
}

TMemo::~TMemo() = default;

QString TMemo::Text() const {
    insertion_->Finish();
    return MemoPieces::TextBetween(*document(), 0, document()->characterCount() - 1);
}

qsizetype TMemo::CaretPosition() const {
    insertion_->Finish();
    return MemoPieces::TextBetween(*document(), 0, textCursor().position()).size();
}

void TMemo::InsertText(const QString& text) {
    insertion_->Start(text);
}

bool TMemo::event(QEvent* event) {
    if (EditsOrMoves(event->type()))
        insertion_->Finish();
    return QPlainTextEdit::event(event);
}

template <typename Edit> void TMemo::EditInLongLine(const Edit& edit) {
    const int revision = document()->revision();
    QTextCursor group(document());
    group.beginEditBlock();
    edit();
    QTextCursor editor(document());
    MemoPieces::Tidy(editor, textCursor().position());
    group.endEditBlock();
    // The box laid out what changed only now: the caret is brought into view with the new rows.
    if (document()->revision() != revision)
        ensureCursorVisible();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        InsertLineBreak();
        event->accept();
        return;
    }
    // Undo and redo return to texts whose pieces were mended when they were made; mending them
    // again would throw away what redo can bring back.
    if (MatchesAny(event, {QKeySequence::Undo, QKeySequence::Redo}) ||
        !MemoPieces::InLongLine(textCursor())) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    StepOverPieceEnd(event);
    EditInLongLine([&] { QPlainTextEdit::keyPressEvent(event); });
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (!MemoPieces::InLongLine(textCursor())) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    EditInLongLine([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (source != nullptr && source->hasText())
        InsertText(source->text());
}

// What is copied or dragged is the text as typed, as Text() gives it.
QMimeData* TMemo::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(MemoPieces::TextBetween(*document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

// At the start of a piece the row already ends where the break goes: the piece then starts a
// line of its own instead.
void TMemo::InsertLineBreak() {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (cursor.atBlockStart() && MemoPieces::ContinuesLine(cursor.block()))
        cursor.setBlockFormat(MemoPieces::LineStart());
    else
        cursor.insertBlock(MemoPieces::LineStart());
    QTextCursor editor(document());
    MemoPieces::Tidy(editor, cursor.position());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Where one piece ends and the next begins, the caret has two places for one place in the text.
// Before a key that acts on a character it goes to the place on that character's side, so that
// the key is not spent on the end of the piece.
void TMemo::StepOverPieceEnd(const QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    const bool selects = Selects(event);
    if (cursor.hasSelection() && !selects)
        return;
    const QTextBlock block = cursor.block();
    const QTextCursor::MoveMode mode = selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    if (ActsBackward(event) && cursor.atBlockStart() && MemoPieces::ContinuesLine(block))
        cursor.setPosition(block.position() - 1, mode);
    else if (ActsForward(event) && cursor.atBlockEnd() && MemoPieces::ContinuesLine(block.next()))
        cursor.setPosition(block.next().position(), mode);
    else
        return;
    setTextCursor(cursor);
}

} // namespace platform
