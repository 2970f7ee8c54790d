#include "MemoInsertion.h"

#include "MemoPieces.h"

#include <QDeadlineTimer>
#include <QPlainTextEdit>

namespace platform {

namespace {

// Every character the box shows as a line break is one: the box's document would turn each of
// them into a new block anyway, with the format of the block it is typed in. CR LF is one break.
bool IsLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case 0xFDD0: // the document's marks of a frame's start and end
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

qsizetype BreakLength(const QString& text, qsizetype at) {
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

qsizetype NextBreak(const QString& text, qsizetype from) {
    while (from < text.size() && !IsLineBreak(text[from]))
        ++from;
    return from;
}

} // namespace

MemoInsertion::MemoInsertion(QPlainTextEdit& box)
    : QObject(&box)
    , box_(box) {
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this, [this] {
        at_.joinPreviousEditBlock(); // the slices before it and this one are one step to undo
        const bool done = InsertSlice();
        at_.endEditBlock();
        AfterSlice(done);
    });
}

void MemoInsertion::Start(const QString& text) {
    Finish();
    active_ = true;
    text_ = text;
    next_ = 0;
    inLine_ = false;
    at_ = box_.textCursor();
    at_.beginEditBlock();
    MemoPieces::RemoveSelectedText(at_);
    start_ = at_;
    start_.setKeepPositionOnInsert(true);
    // The caret and the view stay where the paste began until all of it is in, so that a pass
    // lays out no more than what shows there.
    box_.setTextCursor(start_);
    const bool done = InsertSlice();
    at_.endEditBlock();
    AfterSlice(done);
}

void MemoInsertion::Finish() {
    if (!Pending())
        return;
    nextSlice_.stop();
    at_.joinPreviousEditBlock();
    while (InsertNextPiece()) {
    }
    TidyEnds();
    at_.endEditBlock();
    AfterSlice(true);
}

bool MemoInsertion::InsertSlice() {
    const QDeadlineTimer slice(kSliceMs);
    while (next_ < text_.size()) {
        // A piece's glyphs are measured before it goes in: its layout after the pass must find
        // no glyph new to the process, or a thousand Chinese characters take one long pass.
        const QStringView ahead = QStringView(text_).mid(next_, MemoPieces::kMaxPieceChars);
        if (!warmer_.Measure(box_.document()->defaultFont(), ahead, slice))
            return false;
        InsertNextPiece();
        if (next_ < text_.size() && slice.hasExpired())
            return false;
    }
    TidyEnds();
    return true;
}

bool MemoInsertion::InsertNextPiece() {
    if (next_ >= text_.size())
        return false;
    if (IsLineBreak(text_[next_])) {
        at_.insertBlock(MemoPieces::LineStart());
        next_ += BreakLength(text_, next_);
        inLine_ = false;
        return true;
    }
    if (inLine_)
        at_.insertBlock(MemoPieces::Continuation());
    else
        lineEnd_ = NextBreak(text_, next_);
    const QStringView line = QStringView(text_).mid(next_, lineEnd_ - next_);
    const qsizetype length = MemoPieces::FirstPieceLength(line);
    at_.insertText(line.left(length).toString());
    next_ += length;
    inLine_ = length < line.size();
    return true;
}

// The text before and after what went in joined its first and last pieces.
void MemoInsertion::TidyEnds() {
    QTextCursor editor(at_.document());
    MemoPieces::Tidy(editor, at_.position());
    MemoPieces::Tidy(editor, start_.position());
}

// Once all is in, the caret goes after it, in view, as after any paste. The document lays out
// what changed when the outermost edit block ends, so this comes after it.
void MemoInsertion::AfterSlice(bool done) {
    if (!done) {
        nextSlice_.start();
        return;
    }
    active_ = false;
    text_.clear();
    next_ = 0;
    box_.setTextCursor(at_);
    box_.ensureCursorVisible();
}

} // namespace platform
