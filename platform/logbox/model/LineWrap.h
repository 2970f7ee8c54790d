#pragma once

#include <QtGlobal>
#include <vector>

namespace platform {

// A piece of a line as it is laid out: the characters [start, layoutEnd) are laid out as rows,
// and the rows that start before `cut` are the piece's own; a row that starts at or after it
// belongs to the next piece, which starts at `cut`.
struct LogChunk {
    qint64 line = 0;
    qsizetype start = 0;
    qsizetype layoutEnd = 0;
    qsizetype cut = 0;
};

// The rows of one long line as far as they are known exactly: the pieces it was wrapped in, from
// its start on, each starting where the wrap started a row. Wrapping fills each row greedily, so a
// row start found once never moves, and the line can be wrapped a piece at a time, on demand.
class LineWrap {
public:
    explicit LineWrap(qsizetype size)
        : size_(size) {}

    // Rows that start before the frontier are known.
    qsizetype Frontier() const { return pieces_.empty() ? 0 : pieces_.back().cut; }
    bool Complete() const { return Frontier() >= size_; }
    // The next piece; it must start at the frontier.
    void Add(const LogChunk& piece);
    // The known piece that holds the character at offset, which lies before the frontier.
    const LogChunk& PieceAt(qsizetype offset) const;

private:
    qsizetype size_;
    std::vector<LogChunk> pieces_;
};

} // namespace platform
