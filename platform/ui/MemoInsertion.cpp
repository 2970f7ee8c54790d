#include "MemoInsertion.h"

#include "MemoPieces.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

namespace platform {

namespace {

// Every character the box shows as a line break becomes one: the box's document would turn each
// of them into a new block anyway, with the format of the block it is typed in.
QString WithPlainBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const char16_t lineBreak :
         {u'\r', char16_t(QChar::LineSeparator), char16_t(QChar::ParagraphSeparator), u'\xFDD0', u'\xFDD1'})
        text.replace(QChar(lineBreak), u'\n');
    return text;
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
    text_ = WithPlainBreaks(text);
    next_ = 0;
    inLine_ = false;
    at_ = box_.textCursor();
    at_.beginEditBlock();
    at_.removeSelectedText();
    start_ = at_;
    start_.setKeepPositionOnInsert(true);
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
    QElapsedTimer slice;
    slice.start();
    while (InsertNextPiece())
        if (slice.hasExpired(kSliceMs))
            return false;
    TidyEnds();
    return true;
}

bool MemoInsertion::InsertNextPiece() {
    if (!Pending())
        return false;
    if (text_[next_] == u'\n') {
        at_.insertBlock(MemoPieces::LineStart());
        ++next_;
        inLine_ = false;
        return true;
    }
    if (inLine_) {
        at_.insertBlock(MemoPieces::Continuation());
    } else {
        lineEnd_ = text_.indexOf(u'\n', next_);
        lineEnd_ = lineEnd_ < 0 ? text_.size() : lineEnd_;
    }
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
    text_.clear();
    next_ = 0;
    box_.setTextCursor(at_);
    box_.ensureCursorVisible();
}

} // namespace platform
