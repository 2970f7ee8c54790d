#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <functional>

namespace platform {

class MemoInsertion;

// A multi-line text box the user types in, as both windows' send boxes are: words wrap at the
// box's width, the vertical scroll bar always shows, Tab moves on to the next control, and Enter,
// with any of Shift, Ctrl and Alt or none, puts a line break in; only where OnControlEnter is set
// does Ctrl+Enter run it instead.
//
// The text reads back as it was typed or pasted. Long lines are held in pieces (MemoPieces), so
// that no key and no paste of up to a megabyte holds the window for long; Text(), copying and
// the keys that move the caret or delete treat the end of a piece as nothing. Text goes in
// through pasting, dropping, typing or InsertText; setPlainText() is for short texts only.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // The text as typed: '\n' at each line break, every other character as it went in. A paste
    // still going in is finished first, and so are the two calls below.
    QString Text() const;
    // Where the caret stands in Text().
    qsizetype CaretPosition() const;
    // Replaces the selection with text at the caret, as a paste does.
    void InsertText(const QString& text);
    // True while a paste is still going in, over passes of the event loop.
    bool Inserting() const;

    // Runs, under the handler guard, on Ctrl+Enter (either Enter key, no other modifier), which
    // then puts no line break in: a command the keyboard reaches without leaving the box.
    std::function<void()> OnControlEnter;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void InsertLineBreak();
    void StepOverPieceEnd(const QKeyEvent* event);
    void TidyAtCaret();

    MemoInsertion* insertion_ = nullptr;
    bool tidyAfterEvent_ = false; // a key or an input method changed a long line
    int editsMade_ = 0;           // steps to undo the document has taken on
};

} // namespace platform
