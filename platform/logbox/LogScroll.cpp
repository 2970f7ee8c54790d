#include "LogScroll.h"

#include <QWidget>
#include <climits>

// How the scroll bar maps to the text: it counts scroll units (a short line is one unit, a long
// one a unit per fixed number of characters), not wrapped rows, because knowing every line's
// wrapped height would mean laying out all the kept text. Wheel, arrow keys and pages move by
// wrapped rows; only the thumb's size and place are approximate when lines wrap.

namespace platform {

namespace {

int BarUnits(qint64 units) {
    return int(qMin<qint64>(INT_MAX, units));
}

} // namespace

LogScroll::LogScroll(const LogLines& lines, LogRows& rows, const QWidget& view)
    : lines_(lines)
    , rows_(rows)
    , view_(view) {}

// A marker takes the id of the last line dropped, and clearing keeps no line, so every id up to
// the first one kept named text that went.
void LogScroll::KeepInRange() {
    const LogPosition start = lines_.Start();
    if (top_.line <= start.line)
        top_ = {start.line, start.offset};
}

void LogScroll::Settle() {
    top_ = following_ ? Bottom() : Clamped(top_);
}

void LogScroll::ScrollTo(LogRow top) {
    top_ = Clamped(top);
    following_ = lines_.LineCount() == 0 || top_ == Bottom();
}

LogRow LogScroll::RowsAway(int rows) {
    LogRow row = Clamped(top_);
    for (; rows > 0 && rows_.Next(row); --rows) {
    }
    for (; rows < 0 && rows_.Previous(row); ++rows) {
    }
    return row;
}

// Found by laying out rows backwards from the end, so its cost is the rows in view, whatever the
// length of the text.
LogRow LogScroll::Bottom() {
    if (lines_.LineCount() == 0)
        return {lines_.FirstLine(), 0};
    LogRow row = rows_.Last();
    LogRow best = row;
    qreal used = 0;
    do {
        used += rows_.Place(row.line, row.start).Row().height();
        if (used > view_.height())
            break;
        best = row;
    } while (rows_.Previous(row));
    return best;
}

LogRow LogScroll::Clamped(LogRow row) {
    if (lines_.LineCount() == 0 || row.line < lines_.FirstLine())
        return {lines_.FirstLine(), 0};
    const LogRow bottom = Bottom();
    if (row.line >= lines_.EndLine())
        return bottom;
    return qMin(rows_.RowAt(row.line, row.start), bottom);
}

void LogScroll::VisitRowsInView(const RowVisitor& visit) {
    if (lines_.LineCount() == 0)
        return;
    LogRow row = Clamped(top_);
    for (qreal top = 0;;) {
        const LogRows::Placed placed = rows_.Place(row.line, row.start);
        if (!visit(placed, top))
            return;
        top += placed.Row().height();
        if (top >= view_.height() || !rows_.Next(row))
            return;
    }
}

qint64 LogScroll::LastLineInView() {
    qint64 last = top_.line;
    VisitRowsInView([&last](const LogRows::Placed& placed, qreal) {
        last = placed.chunk.line;
        return true;
    });
    return last;
}

int LogScroll::TopUnit() const {
    return BarUnits(lines_.UnitIndex({top_.line, top_.start}));
}

int LogScroll::BottomUnit() {
    const LogRow bottom = Bottom();
    return BarUnits(lines_.UnitIndex({bottom.line, bottom.start}));
}

LogRow LogScroll::RowAtUnit(int unit) {
    const qint64 line = lines_.LineOfUnit(unit);
    const qint64 unitsIn = unit - lines_.UnitIndex({line, 0});
    return rows_.RowAt(line, unitsIn * LogLines::kScrollUnitLength);
}

} // namespace platform
