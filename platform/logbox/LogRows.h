#pragma once

#include "LineWrap.h"
#include "LogLayoutCache.h"
#include "LogLines.h"

#include <compare>
#include <unordered_map>

namespace platform {

// A row of the log on screen, named by its line and the offset of its first character.
struct LogRow {
    qint64 line = 0;
    qsizetype start = 0;
    auto operator<=>(const LogRow&) const = default;
};

// The log's lines as rows at the box's width: each line wraps at blanks, as in a text box, and
// only the width decides where a row ends.
//
// A line is laid out in pieces of a few hundred characters, each starting where a row starts.
// Wrapping a piece finds its rows; all but its last row are final, because wrapping fills each row
// greedily from its start and the text after the piece could only change the row it cuts. The last
// row starts the next piece. So a line is wrapped exactly from its start, a piece at a time, only
// as far as someone looks, and every row start found is kept (LineWrap).
//
// Jumping deep into a very long line (the newest line's end, a scroll bar dragged into its middle)
// must not wrap everything before it first: that costs about a microsecond a character. Until the
// exact wrap has come that far, the rows there are wrapped from the nearest anchor before them,
// and the row before each anchor ends early. Anchors are fixed places of a line: one every
// kAnchorSpacing characters and one kTailLength before its end, so that the newest rows, the ones
// a view that follows the log shows, cost little. The box then wraps such a line further in the
// background (WrapFurther), and the rows settle as the exact wrap passes the anchors. Lines up to
// kAnchorSpacing characters have no anchor.
class LogRows {
public:
    // The pieces a line is laid out in: long enough to fill many rows, short enough that a word
    // without a blank, which the layout measures anew for every row, stays cheap.
    static constexpr qsizetype kPieceLength = 512;
    static constexpr qsizetype kAnchorSpacing = 16 * 1024;
    static constexpr qsizetype kTailLength = 4 * 1024;

    // A row in the laid-out piece that holds it.
    struct Placed {
        LogChunk chunk;
        LogLayoutCache::Layout layout;
        int index = 0; // of the row among the layout's rows
        int rows = 1;  // rows of the layout that are the piece's own

        QTextLine Row() const { return layout->lineAt(index); }
        LogRow Start() const { return {chunk.line, chunk.start + Row().textStart()}; }
    };

    explicit LogRows(const LogLines& lines)
        : lines_(lines) {}

    // Everything is wrapped anew at this font and width.
    void Reset(const QFont& font, QPaintDevice* device, qreal width);
    qreal Indent() const { return layouts_.Indent(); }

    // The row that holds the character at the offset of the line (its last row for the end).
    Placed Place(qint64 line, qsizetype offset);
    LogRow RowAt(qint64 line, qsizetype offset) { return Place(line, offset).Start(); }
    bool Next(LogRow& row);
    bool Previous(LogRow& row);
    // The row `count` rows above, or the first row when there are fewer.
    LogRow Above(LogRow row, int count);
    LogRow Last();

    // Whether the line's rows are all known exactly; WrapFurther() takes one more piece of it.
    bool IsWrapped(qint64 line);
    void WrapFurther(qint64 line);

private:
    static constexpr qsizetype kMaxPieceLength = 64 * 1024;
    static constexpr std::size_t kMaxWraps = 256;

    void ForgetRenamedLines();
    LineWrap& WrapOf(qint64 line);
    LogChunk ChunkHolding(qint64 line, qsizetype offset);
    LogChunk AnchoredChunkHolding(qint64 line, qsizetype offset);
    LogChunk ChunkFrom(qint64 line, qsizetype start, qsizetype limit, bool keep);
    LogLayoutCache::Layout LayoutOf(const LogChunk& chunk, bool keep);
    qsizetype TailAnchor(qint64 line) const;
    qsizetype SpacedAnchor(qint64 line, qsizetype index) const;
    qsizetype AnchorAtOrBefore(qint64 line, qsizetype offset) const;
    qsizetype AnchorAfter(qint64 line, qsizetype offset) const;

    const LogLines& lines_;
    LogLayoutCache layouts_;
    std::unordered_map<qint64, LineWrap> wraps_;
    qint64 markerLine_ = -1; // the id the marker line had when last seen
};

} // namespace platform
