#include "MemoPieces.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

// The block format property that marks a piece after the first of its line.
constexpr int kContinuesLineProperty = QTextFormat::UserProperty + 0x5D0;

// The last boundary of the given kind at or before position in text; -1 when there is none.
qsizetype LastBoundaryUpTo(QTextBoundaryFinder::BoundaryType type, QStringView text, qsizetype position) {
    QTextBoundaryFinder finder(type, text.data(), text.size());
    finder.setPosition(position);
    return finder.isAtBoundary() ? position : finder.toPreviousBoundary();
}

} // namespace

bool MemoPieces::ContinuesLine(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().boolProperty(kContinuesLineProperty);
}

QTextBlockFormat MemoPieces::LineStart() {
    return {};
}

QTextBlockFormat MemoPieces::Continuation() {
    QTextBlockFormat format;
    format.setProperty(kContinuesLineProperty, true);
    return format;
}

qsizetype MemoPieces::FirstPieceLength(QStringView line) {
    if (line.size() <= kMaxPieceChars)
        return line.size();
    // One character past the piece, so that the break before it is judged by what follows it.
    const QStringView window = line.left(kPieceChars + 1);
    qsizetype end = LastBoundaryUpTo(QTextBoundaryFinder::Line, window, kPieceChars);
    if (end < kPieceChars / 2) // a word longer than half a piece: cut it between two characters
        end = LastBoundaryUpTo(QTextBoundaryFinder::Grapheme, window, kPieceChars);
    return end > 0 ? end : kPieceChars;
}

QString MemoPieces::TextBetween(const QTextDocument& document, int from, int to) {
    QString text;
    text.reserve(qMax(to - from, 0));
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before this block lies between from and to.
        if (block.position() > from && !ContinuesLine(block))
            text += u'\n';
        const int start = qMax(from - block.position(), 0);
        const int end = qMin(to - block.position(), block.length() - 1);
        if (end > start)
            text += QStringView(block.text()).mid(start, end - start);
    }
    // A line separator inside a block shows as a line break, and is one.
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void MemoPieces::Tidy(QTextCursor& editor, int position) {
    const QTextDocument* document = editor.document();
    QTextBlock block = document->findBlock(position);
    if (ShouldJoin(block.next()))
        JoinWithPrevious(editor, block.next());
    if (ShouldJoin(block)) {
        const int previous = block.previous().position();
        JoinWithPrevious(editor, block);
        block = document->findBlock(previous);
    }
    CutIfLong(editor, block);
}

bool MemoPieces::InLongLine(const QTextCursor& cursor) {
    const QTextDocument* document = cursor.document();
    for (const int position : {cursor.selectionStart(), cursor.selectionEnd()}) {
        const QTextBlock block = document->findBlock(position);
        if (ContinuesLine(block) || ContinuesLine(block.next()) || block.length() > kJoinChars)
            return true;
    }
    return false;
}

bool MemoPieces::ShouldJoin(const QTextBlock& piece) {
    if (!ContinuesLine(piece))
        return false;
    // An empty piece would show as an empty row, which is no line.
    const int before = piece.previous().length() - 1;
    const int own = piece.length() - 1;
    return before == 0 || own == 0 || before + own <= kJoinChars;
}

void MemoPieces::JoinWithPrevious(QTextCursor& editor, const QTextBlock& piece) {
    editor.setPosition(piece.position() - 1);
    editor.deleteChar(); // the block separator; the joined block keeps the format of the first
}

void MemoPieces::CutIfLong(QTextCursor& editor, const QTextBlock& block) {
    const QString text = block.text();
    int at = block.position();
    qsizetype cut = 0;
    while (text.size() - cut > kMaxPieceChars) {
        const qsizetype length = FirstPieceLength(QStringView(text).mid(cut));
        cut += length;
        at += int(length);
        editor.setPosition(at);
        editor.insertBlock(Continuation());
        ++at; // past the new block's separator
    }
}

} // namespace platform
