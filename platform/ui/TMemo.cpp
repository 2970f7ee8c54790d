#include "TMemo.h"

#include "HandlerGuard.h"
#include "MemoInsertion.h"
#include "MemoPieces.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

namespace platform {

namespace {

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool IsControlEnter(const QKeyEvent* event) {
    return IsEnter(event) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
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
    // Backspace as the box takes it, with or without Shift.
    if (event->key() == Qt::Key_Backspace && (event->modifiers() & ~Qt::ShiftModifier) == 0)
        return true;
    return MatchesAny(event, {QKeySequence::DeleteStartOfWord, QKeySequence::MoveToPreviousChar,
                              QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousChar,
                              QKeySequence::SelectPreviousWord});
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

// Input that may remove a selection: every kind above, and moving the mouse, which drags the
// selection away.
bool MayRemoveSelection(QEvent::Type type) {
    return EditsOrMoves(type) || type == QEvent::MouseMove;
}

} // namespace

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , insertion_(new MemoInsertion(*this)) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true); // Tab moves on to the next control, as in a memo that does not want tabs
    // Undo and redo add no step: what they bring back was mended when it was made.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { ++editsMade_; });
}

TMemo::~TMemo() = default;

QString TMemo::Text() const {
    insertion_->Finish();
    return MemoPieces::TextBetween(*document(), 0, document()->characterCount() - 1);
}

qsizetype TMemo::CaretPosition() const {
    insertion_->Finish();
    return MemoPieces::TextLength(*document(), textCursor().position());
}

void TMemo::InsertText(const QString& text) {
    insertion_->Start(text);
}

bool TMemo::Inserting() const {
    return insertion_->Pending();
}

// Every way the box removes a selection (keys, cutting, the context menu, dragging it away) runs
// in here, and so is mended here.
bool TMemo::event(QEvent* event) {
    if (!MayRemoveSelection(event->type()))
        return QPlainTextEdit::event(event);
    if (EditsOrMoves(event->type()))
        insertion_->Finish();
    const MemoPieces::SelectionStart start = MemoPieces::NoteSelectionStart(textCursor());
    const int editsBefore = editsMade_;
    const bool handled = QPlainTextEdit::event(event);
    // A paste that goes on over the next passes mends its own ends: a step to undo put in now
    // would come between its parts.
    if (insertion_->Pending()) {
        tidyAfterEvent_ = false;
        return handled;
    }
    if (editsMade_ != editsBefore)
        MemoPieces::KeepSelectionStart(*document(), start);
    if (tidyAfterEvent_)
        TidyAtCaret();
    return handled;
}

// After a key in a long line, once the event is through: mends the pieces where the caret is, as a
// step to undo of its own.
// (Wrapping the key's own edit in the same step is no way: the box then looks up rows of a block
// that is not laid out again until the step ends.)
void TMemo::TidyAtCaret() {
    tidyAfterEvent_ = false;
    QTextCursor editor(document());
    editor.beginEditBlock();
    MemoPieces::Tidy(editor, textCursor().position());
    editor.endEditBlock();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        if (OnControlEnter && IsControlEnter(event))
            RunAssigned(OnControlEnter);
        else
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
    QPlainTextEdit::keyPressEvent(event);
    tidyAfterEvent_ = true;
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    const bool inLongLine = MemoPieces::InLongLine(textCursor());
    QPlainTextEdit::inputMethodEvent(event);
    tidyAfterEvent_ = inLongLine || MemoPieces::InLongLine(textCursor());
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
    MemoPieces::RemoveSelectedText(cursor);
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
