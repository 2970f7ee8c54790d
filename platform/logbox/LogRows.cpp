#include "LogRows.h"

#include <algorithm>

namespace platform {

namespace {

// A place at or just before `at` where a forced cut splits no character: not inside a surrogate
// pair, not before a combining mark. A run of marks longer than the search is cut anyway.
qsizetype CharacterBoundary(const QString& text, qsizetype at) {
    constexpr int kLongestSearch = 32;
    for (int step = 0; step < kLongestSearch && at > 1; ++step, --at) {
        const bool insidePair = text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
        if (!insidePair && !text[at].isMark())
            break;
    }
    return at;
}

int OwnRows(const LogChunk& chunk, const QTextLayout& layout) {
    const int laidOut = qMax(1, layout.lineCount());
    return chunk.cut < chunk.layoutEnd ? qMax(1, laidOut - 1) : laidOut;
}

} // namespace

void LogRows::Reset(const QFont& font, QPaintDevice* device, qreal width) {
    wraps_.clear();
    layouts_.Reset(font, device, width);
}

// The marker line takes the id of the last line it stands for: what was known of that id, and of
// the dropped ids before it, is stale.
void LogRows::ForgetRenamedLines() {
    if (!lines_.HasMarker() || lines_.FirstLine() == markerLine_)
        return;
    markerLine_ = lines_.FirstLine();
    std::erase_if(wraps_, [this](const auto& wrap) { return wrap.first <= markerLine_; });
    layouts_.ForgetUpTo(markerLine_);
}

LogRows::Placed LogRows::Place(qint64 line, qsizetype offset) {
    ForgetRenamedLines();
    const qsizetype size = lines_.Line(line).size();
    offset = std::clamp<qsizetype>(offset, 0, qMax<qsizetype>(0, size - 1));
    Placed placed;
    placed.chunk = ChunkHolding(line, offset);
    placed.layout = LayoutOf(placed.chunk, true);
    placed.rows = OwnRows(placed.chunk, *placed.layout);
    placed.index = placed.rows - 1;
    while (placed.index > 0 && placed.chunk.start + placed.Row().textStart() > offset)
        --placed.index;
    return placed;
}

bool LogRows::Next(LogRow& row) {
    const Placed placed = Place(row.line, row.start);
    if (placed.index + 1 < placed.rows) {
        row.start = placed.chunk.start + placed.layout->lineAt(placed.index + 1).textStart();
    } else if (placed.chunk.cut < lines_.Line(row.line).size()) {
        row.start = placed.chunk.cut;
    } else if (row.line + 1 < lines_.EndLine()) {
        row = {row.line + 1, 0};
    } else {
        return false;
    }
    return true;
}

bool LogRows::Previous(LogRow& row) {
    const Placed placed = Place(row.line, row.start);
    if (placed.index > 0) {
        row.start = placed.chunk.start + placed.layout->lineAt(placed.index - 1).textStart();
    } else if (placed.chunk.start > 0) {
        row = RowAt(row.line, placed.chunk.start - 1);
    } else if (row.line > lines_.FirstLine()) {
        row = RowAt(row.line - 1, lines_.Line(row.line - 1).size());
    } else {
        return false;
    }
    return true;
}

LogRow LogRows::Above(LogRow row, int count) {
    while (count > 0 && Previous(row))
        --count;
    return row;
}

LogRow LogRows::Last() {
    const qint64 line = lines_.EndLine() - 1;
    return RowAt(line, lines_.Line(line).size());
}

bool LogRows::IsWrapped(qint64 line) {
    ForgetRenamedLines();
    return lines_.Line(line).size() <= kPieceLength || WrapOf(line).Complete();
}

void LogRows::WrapFurther(qint64 line) {
    if (IsWrapped(line))
        return;
    LineWrap& wrap = WrapOf(line);
    wrap.Add(ChunkFrom(line, wrap.Frontier(), lines_.Line(line).size(), false));
}

LineWrap& LogRows::WrapOf(qint64 line) {
    auto found = wraps_.find(line);
    if (found == wraps_.end()) {
        // Row starts are found again when needed; this only bounds the memory of a long scroll.
        if (wraps_.size() >= kMaxWraps)
            wraps_.clear();
        found = wraps_.emplace(line, LineWrap(lines_.Line(line).size())).first;
    }
    return found->second;
}

LogChunk LogRows::ChunkHolding(qint64 line, qsizetype offset) {
    const qsizetype size = lines_.Line(line).size();
    if (size <= kPieceLength)
        return {line, 0, size, size};
    LineWrap& wrap = WrapOf(line);
    // Up to the next anchor the exact wrap is carried on to the offset.
    while (offset >= wrap.Frontier() && offset < AnchorAfter(line, wrap.Frontier()))
        wrap.Add(ChunkFrom(line, wrap.Frontier(), size, true));
    if (offset < wrap.Frontier())
        return wrap.PieceAt(offset);
    return AnchoredChunkHolding(line, offset);
}

// Beyond the exact wrap: the rows wrapped from the last anchor at or before the offset.
LogChunk LogRows::AnchoredChunkHolding(qint64 line, qsizetype offset) {
    const qsizetype anchor = AnchorAtOrBefore(line, offset);
    const qsizetype limit = AnchorAfter(line, anchor);
    LogChunk chunk = ChunkFrom(line, anchor, limit, true);
    while (chunk.cut <= offset)
        chunk = ChunkFrom(line, chunk.cut, limit, true);
    return chunk;
}

// The piece that starts at a row start: the rows of up to kPieceLength characters but the last,
// which may run on past them; all rows when the piece reaches the limit.
LogChunk LogRows::ChunkFrom(qint64 line, qsizetype start, qsizetype limit, bool keep) {
    const QString& text = lines_.Line(line);
    for (qsizetype length = kPieceLength;; length *= 2) {
        qsizetype end = limit;
        if (start + length < limit)
            end = qMax(start + 1, CharacterBoundary(text, start + length));
        const LogChunk all{line, start, end, end};
        if (end == limit)
            return all;
        const LogLayoutCache::Layout layout = LayoutOf(all, keep);
        const qsizetype lastRow = start + layout->lineAt(layout->lineCount() - 1).textStart();
        if (lastRow > start)
            return {line, start, end, lastRow};
        // One row holds it all: characters that take no room. Past the longest piece the row is
        // cut, or a line of them would be laid out whole.
        if (length >= kMaxPieceLength)
            return all;
    }
}

LogLayoutCache::Layout LogRows::LayoutOf(const LogChunk& chunk, bool keep) {
    return keep ? layouts_.At(lines_, chunk.line, chunk.start, chunk.layoutEnd)
                : layouts_.Build(lines_, chunk.line, chunk.start, chunk.layoutEnd);
}

// The anchor kTailLength before the end of a line that has anchors; the end for one that has none.
qsizetype LogRows::TailAnchor(qint64 line) const {
    const QString& text = lines_.Line(line);
    if (text.size() <= kAnchorSpacing)
        return text.size();
    return CharacterBoundary(text, text.size() - kTailLength);
}

// The index-th anchor every kAnchorSpacing characters, at a character boundary; the tail anchor
// where it would lie at or after that.
qsizetype LogRows::SpacedAnchor(qint64 line, qsizetype index) const {
    const qsizetype tail = TailAnchor(line);
    if (index * kAnchorSpacing >= tail)
        return tail;
    return qMin(tail, CharacterBoundary(lines_.Line(line), index * kAnchorSpacing));
}

// The last anchor at or before the offset, or 0, the line's start. An anchor lies at its place or
// a little before it, never after.
qsizetype LogRows::AnchorAtOrBefore(qint64 line, qsizetype offset) const {
    for (qsizetype index = offset / kAnchorSpacing + 1; index > 0; --index) {
        if (const qsizetype anchor = SpacedAnchor(line, index); anchor <= offset)
            return anchor;
    }
    return 0;
}

// The first anchor after the offset, or the line's end.
qsizetype LogRows::AnchorAfter(qint64 line, qsizetype offset) const {
    const qsizetype tail = TailAnchor(line);
    if (offset >= tail)
        return lines_.Line(line).size();
    qsizetype index = offset / kAnchorSpacing + 1;
    while (SpacedAnchor(line, index) <= offset)
        ++index;
    return SpacedAnchor(line, index);
}

} // namespace platform
