#pragma once

#include "GlyphWarmer.h"

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

class QPlainTextEdit;

namespace platform {

// Text that goes into a send box at its caret as a paste does, each line break as a new line and
// each long line in pieces (MemoPieces). A large text goes in over several passes of the event
// loop, at most kSliceMs of work each, so that the window keeps painting and answering its
// sockets while a megabyte goes in; the whole of it is one step to undo. After each pass the box
// lays out the piece at its caret and the newest piece (its scroll bar measures the last rows);
// their glyphs were measured in the passes before (GlyphWarmer), so that layout loads none.
class MemoInsertion : public QObject {
public:
    static constexpr qint64 kSliceMs = 5;

    explicit MemoInsertion(QPlainTextEdit& box);

    // Replaces the box's selection with text. An insertion still going on is finished first.
    void Start(const QString& text);
    // Puts in at once whatever is still to go in.
    void Finish();
    bool Pending() const { return active_; }

private:
    // Measures glyphs and puts pieces in for at most kSliceMs; true when all went in.
    bool InsertSlice();
    bool InsertNextPiece();
    void TidyEnds();
    void AfterSlice(bool done);

    QPlainTextEdit& box_;
    bool active_ = false; // started, and not yet all in, mended and shown
    QString text_;
    qsizetype next_ = 0;
    qsizetype lineEnd_ = 0; // of the line that next_ is in
    bool inLine_ = false;   // the last thing put in was a piece of a line that goes on
    QTextCursor at_;
    QTextCursor start_; // where the text began; it stays before what goes in
    QTimer nextSlice_;
    GlyphWarmer warmer_;
};

} // namespace platform
