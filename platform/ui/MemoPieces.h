#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlockFormat>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace platform {

// How a send box holds its text: each line (the text between two line breaks) in pieces of a
// bounded length, one text block each. The toolkit lays a block out whole whenever it changes,
// and wraps a block without a break opportunity at a cost that grows with the square of its
// length, so one long line in one block freezes the window; pieces bound that work. A piece ends
// at a break opportunity where the line has one, so the box still wraps at word boundaries; where
// a piece ends a row ends too, a little early. A piece after the first carries a mark in its
// block format; the line does not end there, and the box's text does not hold a break there.
class MemoPieces {
public:
    // A line longer than this is cut into pieces: a key typed into a piece lays out no more, and
    // the first showing of a piece measures at most this many glyphs new to the process (a
    // Chinese glyph takes some 20 µs the first time).
    static constexpr qsizetype kMaxPieceChars = 1024;
    // Where a line is cut, pieces are at most this long, and at least half of it.
    static constexpr qsizetype kPieceChars = 512;
    // Two neighbouring pieces of a line that together shrank to this length become one again.
    static constexpr qsizetype kJoinChars = 256;

    // A block that goes on with the line of the block before it.
    static bool ContinuesLine(const QTextBlock& block);
    static QTextBlockFormat LineStart();
    static QTextBlockFormat Continuation();

    // How much of line (which holds no line break) goes into its first piece: all of it up to
    // kMaxPieceChars; else up to kPieceChars, ending at the last break opportunity in its second
    // half, or else between two characters.
    static qsizetype FirstPieceLength(QStringView line);

    // The text between two positions of the document as typed: '\n' at each line break, nothing
    // where a piece ends, every other character as it is held.
    static QString TextBetween(const QTextDocument& document, int from, int to);
    // The length of TextBetween(document, 0, to), without building it.
    static qsizetype TextLength(const QTextDocument& document, int to);

    // After an edit at position: joins pieces that shrank there, and cuts a block that grew past
    // kMaxPieceChars. editor is any cursor on the document; other cursors keep their places.
    static void Tidy(QTextCursor& editor, int position);
    // True when an edit at the cursor may call for Tidy: it touches a piece, or a line that a
    // phrase from an input method may take past kMaxPieceChars.
    static bool InLongLine(const QTextCursor& cursor);

    // Removing a selection that begins at the start of a block gives the joined block the format
    // of the block the selection ended in, which may make a line of a piece or a piece of a line.
    // The joined block starts where the selection's first block started, and keeps its format.
    struct SelectionStart {
        int position = -1; // -1: nothing to keep
        QTextBlockFormat format;
    };
    static SelectionStart NoteSelectionStart(const QTextCursor& cursor);
    // After an edit that may have removed the noted selection; not after undo or redo, which
    // bring back a text as it was, and are no edit.
    static void KeepSelectionStart(QTextDocument& document, const SelectionStart& start);
    static void RemoveSelectedText(QTextCursor& cursor);

private:
    static bool ShouldJoin(const QTextBlock& piece);
    static void JoinWithPrevious(QTextCursor& editor, const QTextBlock& piece);
    static void CutIfLong(QTextCursor& editor, const QTextBlock& block);
};

} // namespace platform
