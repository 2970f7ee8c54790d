/*
 * Keeps a long line's pieces in order of start, each beginning at the previous piece's cut, so
 * that the piece holding an offset is found by binary search.
 */
#include "LineWrap.h"

#include <algorithm>

namespace platform {

void LineWrap::Add(const LogChunk& piece) {
    Q_ASSERT(piece.start == Frontier() && piece.cut > piece.start);
    pieces_.push_back(piece);
}

const LogChunk& LineWrap::PieceAt(qsizetype offset) const {
    Q_ASSERT(offset < Frontier());
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                         [](qsizetype value, const LogChunk& piece) { return value < piece.start; });
    return *(after - 1);
}

} // namespace platform
