#pragma once

#include "LogLines.h"
#include "LogRows.h"

#include <QtGlobal>
#include <functional>

class QWidget;

namespace platform {

// Which rows of the log are in view: the top row, and whether the view follows the newest line.
// The top row is written here alone, and kept here on kept lines and within the rows that can be
// the top: KeepInRange() follows the lines that went, and every scroll and refresh clamps it.
// The view's height is the viewport's.
class LogScroll {
public:
    // Called with each row in view and its top in the viewport, from the top down, until it
    // returns false or the view is full.
    using RowVisitor = std::function<bool(const LogRows::Placed& row, qreal top)>;

    LogScroll(const LogLines& lines, LogRows& rows, const QWidget& view);

    LogRow Top() const { return top_; }
    bool IsFollowingNewest() const { return following_; }

    // After the bound dropped lines or the box was cleared: a top on a line that went (or whose
    // id the marker took) moves to the start of the text.
    void KeepInRange();
    // Before the view is drawn: a view that follows shows the newest row at the bottom; any other
    // keeps its top, within the rows there are.
    void Settle();
    // A scroll that the user makes: reaching the bottom resumes following the newest line.
    void ScrollTo(LogRow top);
    void FollowNewest() { following_ = true; }
    // The row so many rows below the top (above it when negative), as far as there are rows.
    LogRow RowsAway(int rows);

    // The top row that shows the newest row at the bottom of the view.
    LogRow Bottom();
    LogRow Clamped(LogRow row);
    void VisitRowsInView(const RowVisitor& visit);
    qint64 LastLineInView();

    // The scroll bar's places, in scroll units (see LogLines): of the top row, of the lowest top
    // row, and the row at a place.
    int TopUnit() const;
    int BottomUnit();
    LogRow RowAtUnit(int unit);

private:
    const LogLines& lines_;
    LogRows& rows_;
    const QWidget& view_;
    LogRow top_;
    bool following_ = true;
};

} // namespace platform
