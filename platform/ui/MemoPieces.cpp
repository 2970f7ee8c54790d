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
    // The document's own text holds a paragraph separator between every two blocks; the copy is
    // one pass over its fragments, which walking the blocks' texts one by one is not.
    const QString raw = document.toRawText().mid(from, qMax(to - from, 0));
    QString text;
    text.reserve(raw.size());
    qsizetype taken = 0;
    for (QTextBlock block = document.findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (!ContinuesLine(block))
            continue;
        const qsizetype end = block.position() - 1 - from; // the piece's separator: no break
        text += QStringView(raw).mid(taken, end - taken);
        taken = end + 1;
    }
    text += QStringView(raw).mid(taken);
    // Block separators are line breaks, and so is a line separator inside a block, which the box
    // shows as one.
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

qsizetype MemoPieces::TextLength(const QTextDocument& document, int to) {
    qsizetype pieceEnds = 0;
    for (QTextBlock block = document.begin().next(); block.isValid() && block.position() <= to;
         block = block.next())
        pieceEnds += ContinuesLine(block) ? 1 : 0;
    return to - pieceEnds;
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
        if (ContinuesLine(block) || ContinuesLine(block.next()) || block.length() > kMaxPieceChars / 2)
            return true;
    }
    return false;
}

MemoPieces::SelectionStart MemoPieces::NoteSelectionStart(const QTextCursor& cursor) {
    const QTextBlock block = cursor.document()->findBlock(cursor.selectionStart());
    if (!cursor.hasSelection() || block.position() != cursor.selectionStart())
        return {};
    return {block.position(), block.blockFormat()};
}

void MemoPieces::KeepSelectionStart(QTextDocument& document, const SelectionStart& start) {
    if (start.position < 0)
        return;
    const QTextBlock block = document.findBlock(start.position);
    if (block.position() != start.position || block.blockFormat() == start.format)
        return;
    QTextCursor editor(block);
    editor.setBlockFormat(start.format);
}

void MemoPieces::RemoveSelectedText(QTextCursor& cursor) {
    const SelectionStart start = NoteSelectionStart(cursor);
    cursor.removeSelectedText();
    KeepSelectionStart(*cursor.document(), start);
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
    // The joined block is the line the first one was part of; the document would give it the
    // second's format when the first is empty, and so join a line to the one above it.
    const QTextBlockFormat first = piece.previous().blockFormat();
    editor.setPosition(piece.position() - 1);
    editor.deleteChar(); // the block separator
    editor.setBlockFormat(first);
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
