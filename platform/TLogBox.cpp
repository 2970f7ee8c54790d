/*
 * A read-only, selectable log view drawn by hand over LogLines. Appends only schedule a refresh,
 * at most one per frame. A refresh moves the top row to the bottom while the view follows the
 * newest line, and otherwise clamps it to the text. The top is a RowPosition (line id, segment and
 * wrapped row), stepped one wrapped row at a time through layouts from LogLayoutCache. Painting,
 * hit testing, scrolling and finding the bottom all walk rows this way, so their cost is the rows
 * in view. The selection is an anchor and a cursor as line ids and offsets, so dropping old lines
 * leaves it in place.
 */
#include "TLogBox.h"

#include "HandlerGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <climits>

// How the scroll bar maps to the text: it counts segments (a short line is one segment, a long
// one a segment per fixed number of characters), not wrapped rows, because knowing every line's
// wrapped height would mean laying out all the kept text. Wheel, arrow keys and pages move by
// wrapped rows; only the thumb's size and place are approximate when lines wrap.

namespace platform {

TLogBox::TLogBox(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, Guarded([this] { Refresh(); }));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { HandlerGuard::Run([this, value] { ScrollBarMoved(value); }); });
    sinceRefresh_.start();
    // The cache needs a font, device and width before any layout is built.
    ResetLayouts();
}

void TLogBox::AppendLine(const QString& text) {
    if (lines_.Append(text))
        layouts_.Clear(); // the marker line took the id of a dropped line
    ScheduleRefresh();
}

void TLogBox::Clear() {
    lines_.Clear();
    layouts_.Clear();
    // After the clear, FirstLine() lies past every old id, so the top and the selection restart at
    // the new empty start.
    top_ = {lines_.FirstLine(), 0, 0};
    anchor_ = cursor_ = lines_.Start();
    following_ = true;
    ScheduleRefresh();
}

QString TLogBox::Text() const {
    return lines_.Text();
}

qsizetype TLogBox::Length() const {
    return lines_.Length();
}

qint64 TLogBox::LineCount() const {
    return lines_.LineCount();
}

void TLogBox::Flush() {
    // Stopping the timer first keeps the same refresh from running again at its timeout.
    refreshTimer_.stop();
    Refresh();
}

void TLogBox::SetMaxBytes(qint64 maxBytes) {
    lines_.SetMaxBytes(maxBytes);
    layouts_.Clear();
    ScheduleRefresh();
}

bool TLogBox::IsFollowingNewest() const {
    return following_;
}

QString TLogBox::SelectedText() const {
    // The anchor lies after the cursor when dragging upwards. minmax orders them by line id, then
    // offset.
    const auto [from, to] = std::minmax(anchor_, cursor_);
    return lines_.TextBetween(from, to);
}

void TLogBox::SelectAll() {
    anchor_ = lines_.Start();
    cursor_ = lines_.End();
    viewport()->update();
}

void TLogBox::CopySelection() {
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

// Appends within one frame cost one layout of the rows in view and one repaint.
void TLogBox::ScheduleRefresh() {
    if (!refreshTimer_.isActive())
        refreshTimer_.start(int(qMax<qint64>(0, kFrameMs - sinceRefresh_.elapsed())));
}

void TLogBox::Refresh() {
    sinceRefresh_.restart();
    // While following, the top moves to the bottom. Otherwise the old top is clamped, since
    // dropped lines or a smaller window may have moved the text under it.
    top_ = following_ ? Bottom() : Clamped(top_);
    SyncScrollBar();
    viewport()->update();
}

void TLogBox::ResetLayouts() {
    // The wrap width leaves kMargin free on each side of the text.
    layouts_.Reset(font(), viewport(), viewport()->width() - 2 * kMargin);
}

void TLogBox::SyncScrollBar() {
    // The flag makes ScrollBarMoved ignore the valueChanged signals these setters raise. Otherwise
    // they would count as a user scroll to row 0 of a segment and could stop following.
    const QScopedValueRollback guard(syncingScrollBar_, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(VisibleRows());
    if (lines_.LineCount() == 0) {
        bar->setRange(0, 0);
        return;
    }
    const RowPosition bottom = Bottom();
    // The bar holds ints, so both ends are capped at INT_MAX. The page step is in rows but the
    // range is in segments.
    bar->setRange(0, int(qMin<qint64>(INT_MAX, lines_.SegmentIndex(bottom.line, bottom.segment))));
    bar->setValue(int(qMin<qint64>(INT_MAX, lines_.SegmentIndex(top_.line, top_.segment))));
}

void TLogBox::ScrollBarMoved(int value) {
    if (syncingScrollBar_ || lines_.LineCount() == 0)
        return;
    // At the maximum the exact bottom is used. Bottom() may sit part way into a segment, and row 0
    // of that segment would stop short of showing the newest row.
    if (value >= verticalScrollBar()->maximum()) {
        ScrollTo(Bottom());
        return;
    }
    const qint64 line = lines_.LineOfSegment(value);
    // For example, value 5 on a line whose first segment has index 3 shows that line's segment 2,
    // from its first row.
    ScrollTo({line, qsizetype(value - lines_.SegmentIndex(line, 0)), 0});
}

void TLogBox::ScrollByRows(int rows) {
    if (lines_.LineCount() == 0)
        return;
    RowPosition position = Clamped(top_);
    // Each step moves one wrapped row and stops at either end of the text, so a page past the end
    // stops there.
    for (; rows > 0 && StepForward(position); --rows) {
    }
    for (; rows < 0 && StepBack(position); ++rows) {
    }
    ScrollTo(position);
}

// A scroll that the user makes: reaching the bottom resumes following the newest line.
void TLogBox::ScrollTo(RowPosition top) {
    top_ = Clamped(top);
    // Following resumes only when the top lands exactly on Bottom(); an empty log always follows.
    following_ = lines_.LineCount() == 0 || top_ == Bottom();
    SyncScrollBar();
    viewport()->update();
}

LogLayoutCache::Layout TLogBox::LayoutOf(const RowPosition& position) {
    return layouts_.At(lines_, position.line, position.segment);
}

int TLogBox::RowsOf(const RowPosition& position) {
    // A layout with no rows still counts as one, so stepping and painting always have a row to
    // stand on.
    return qMax(1, LayoutOf(position)->lineCount());
}

bool TLogBox::StepForward(RowPosition& position) {
    // Steps go in this order: the next row of the segment, then the line's next segment, then the
    // first row of the next line.
    if (position.row + 1 < RowsOf(position)) {
        ++position.row;
    } else if (position.segment + 1 < lines_.SegmentsOf(position.line)) {
        position = {position.line, position.segment + 1, 0};
    } else if (position.line + 1 < lines_.EndLine()) {
        position = {position.line + 1, 0, 0};
    } else {
        return false;
    }
    return true;
}

bool TLogBox::StepBack(RowPosition& position) {
    if (position.row > 0) {
        --position.row;
        return true;
    }
    if (position.segment > 0) {
        position = {position.line, position.segment - 1, 0};
    } else if (position.line > lines_.FirstLine()) {
        position = {position.line - 1, lines_.SegmentsOf(position.line - 1) - 1, 0};
    } else {
        return false;
    }
    // Stepping back into a segment lands on its last wrapped row, which needs that segment laid
    // out.
    position.row = RowsOf(position) - 1;
    return true;
}

// The top row that shows the newest row at the bottom of the view: found by laying out rows
// backwards from the end, so its cost is the rows in view, whatever the length of the text.
TLogBox::RowPosition TLogBox::Bottom() {
    if (lines_.LineCount() == 0)
        return {lines_.FirstLine(), 0, 0};
    const qint64 last = lines_.EndLine() - 1;
    RowPosition position{last, lines_.SegmentsOf(last) - 1, 0};
    position.row = RowsOf(position) - 1;
    RowPosition best = position;
    qreal used = 0;
    // Rows are added from the newest upwards until one more would not fit. best is the highest row
    // that still fits, or the newest row alone when even that is taller than the view.
    do {
        used += LayoutOf(position)->lineAt(position.row).height();
        if (used > viewport()->height())
            break;
        best = position;
    } while (StepBack(position));
    return best;
}

TLogBox::RowPosition TLogBox::Clamped(RowPosition position) {
    // An empty log, or a top on dropped lines, goes to the first kept line.
    if (lines_.LineCount() == 0 || position.line < lines_.FirstLine())
        return {lines_.FirstLine(), 0, 0};
    const RowPosition bottom = Bottom();
    if (position.line >= lines_.EndLine())
        return bottom;
    // Segment and row are cut to what the line has now, for example after a resize rewraps it into
    // fewer rows.
    position.segment = qMin(position.segment, lines_.SegmentsOf(position.line) - 1);
    position.row = qMin(position.row, RowsOf(position) - 1);
    // No top lies after Bottom(), so the view never scrolls past the point where the newest row
    // sits at the bottom.
    return qMin(position, bottom);
}

int TLogBox::VisibleRows() const {
    // Rows are estimated from the font's line spacing, at least one, for the page step and the
    // page keys.
    return qMax(1, viewport()->height() / qMax(1, fontMetrics().lineSpacing()));
}

QList<QTextLayout::FormatRange> TLogBox::SelectionIn(const RowPosition& position) const {
    const auto [from, to] = std::minmax(anchor_, cursor_);
    // Only lines between the ordered ends are touched, and an equal anchor and cursor draw
    // nothing.
    if (from == to || position.line < from.line || position.line > to.line)
        return {};
    const qsizetype start = lines_.SegmentStart(position.line, position.segment);
    const qsizetype end = lines_.SegmentStart(position.line, position.segment + 1);
    // The range is cut to this segment and made relative to it, since the layout holds only the
    // segment's text. Take segment 1 (1024 to 2048), with from.offset 1500 on this line and the
    // cursor on a later line: that gives start 476 and length 548.
    const qsizetype selectedFrom = qMax(start, position.line == from.line ? from.offset : 0);
    const qsizetype selectedTo = qMin(end, position.line == to.line ? to.offset : end);
    if (selectedTo <= selectedFrom)
        return {};
    QTextLayout::FormatRange range;
    range.start = int(selectedFrom - start);
    range.length = int(selectedTo - selectedFrom);
    range.format.setBackground(palette().brush(QPalette::Highlight));
    range.format.setForeground(palette().brush(QPalette::HighlightedText));
    return {range};
}

void TLogBox::paintEvent(QPaintEvent*) {
    if (lines_.LineCount() == 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRectF clip = viewport()->rect();
    RowPosition position = Clamped(top_);
    // Drawing starts above the view by the top row's y inside its layout, so that segment's
    // earlier rows fall off the top.
    qreal y = -LayoutOf(position)->lineAt(position.row).y();
    for (;;) {
        const LogLayoutCache::Layout layout = LayoutOf(position);
        layout->draw(&painter, QPointF(kMargin, y), SelectionIn(position), clip);
        // After a whole segment is drawn, y moves below its last row. position jumps to that row,
        // so StepForward goes to the next segment's first row.
        const QTextLine lastRow = layout->lineAt(layout->lineCount() - 1);
        y += lastRow.y() + lastRow.height();
        position.row = RowsOf(position) - 1;
        // Drawing stops once the next segment would start below the view, or when the text ends.
        if (y >= clip.height() || !StepForward(position))
            break;
    }
}

void TLogBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the wrap width, so every layout is rebuilt and the top is clamped to the
    // rewrapped rows.
    ResetLayouts();
    Refresh();
}

void TLogBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ResetLayouts();
        Refresh();
    }
}

void TLogBox::keyPressEvent(QKeyEvent* event) {
    HandlerGuard::Run([this, event] {
        if (event->matches(QKeySequence::Copy))
            CopySelection();
        else if (event->matches(QKeySequence::SelectAll))
            SelectAll();
        else if (event->matches(QKeySequence::MoveToStartOfDocument))
            ScrollTo({lines_.FirstLine(), 0, 0});
        else if (event->matches(QKeySequence::MoveToEndOfDocument))
            ScrollTo(Bottom());
        else if (event->matches(QKeySequence::MoveToPreviousPage))
            ScrollByRows(-VisibleRows());
        else if (event->matches(QKeySequence::MoveToNextPage))
            ScrollByRows(VisibleRows());
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            ScrollByRows(event->key() == Qt::Key_Up ? -1 : 1);
        else
            return QAbstractScrollArea::keyPressEvent(event);
        // Only handled keys reach this; the base-class branch returns before it.
        event->accept();
    });
}

void TLogBox::wheelEvent(QWheelEvent* event) {
    // Touch pads send fractions of a notch; they add up to whole notches.
    wheelRemainder_ += event->angleDelta().y();
    // Deltas of 60 then 60 give no notch, then one notch with 0 left over. Division truncates
    // toward zero, so scrolling up keeps its remainder as a negative number.
    const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    // A positive delta scrolls up, by wheelScrollLines() rows per notch.
    HandlerGuard::Run([this, notches] { ScrollByRows(-notches * QApplication::wheelScrollLines()); });
    event->accept();
}

LogPosition TLogBox::HitTest(const QPoint& point) {
    if (lines_.LineCount() == 0)
        return lines_.Start();
    qreal y = 0;
    // Rows are walked from the top, adding their heights, until the point's y falls in one. A
    // point below the last row hits the last row.
    for (RowPosition position = Clamped(top_);;) {
        const QTextLine row = LayoutOf(position)->lineAt(position.row);
        RowPosition next = position;
        if (point.y() < y + row.height() || !StepForward(next)) {
            // xToCursor gives an offset inside the segment's text, so the segment's start is added
            // to make it an offset in the line.
            const int offset = row.xToCursor(point.x() - kMargin);
            return {position.line, lines_.SegmentStart(position.line, position.segment) + offset};
        }
        y += row.height();
        position = next;
    }
}

// Dragging past the top or bottom edge scrolls a row per move, so a selection can grow past the
// rows in view.
void TLogBox::SelectTo(const QPoint& point) {
    const QRect area = viewport()->rect();
    if (point.y() < area.top())
        ScrollByRows(-1);
    else if (point.y() > area.bottom())
        ScrollByRows(1);
    // The point is clamped into the view, so a drag outside it selects up to the row and column at
    // the edge.
    cursor_ = HitTest(QPoint(std::clamp(point.x(), area.left(), area.right()),
                             std::clamp(point.y(), area.top(), area.bottom())));
    viewport()->update();
}

void TLogBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    HandlerGuard::Run([this, event] {
        selecting_ = true;
        // With Shift held, the old anchor stays and the selection is extended from it.
        if (!(event->modifiers() & Qt::ShiftModifier))
            anchor_ = HitTest(event->position().toPoint());
        SelectTo(event->position().toPoint());
    });
}

void TLogBox::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_)
        HandlerGuard::Run([this, event] { SelectTo(event->position().toPoint()); });
}

void TLogBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selecting_)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    selecting_ = false;
    HandlerGuard::Run([this] {
        QClipboard* clipboard = QApplication::clipboard();
        // Where the clipboard has a primary selection, the dragged text is also placed there on
        // release.
        if (HasSelection() && clipboard->supportsSelection())
            clipboard->setText(SelectedText(), QClipboard::Selection);
    });
}

void TLogBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("复制(&C)"));
    // The copy item is enabled only while something is selected. The menu runs modally and is gone
    // when exec returns.
    copy->setEnabled(HasSelection());
    connect(copy, &QAction::triggered, this, Guarded([this] { CopySelection(); }));
    QAction* selectAll = menu.addAction(QStringLiteral("全选(&A)"));
    connect(selectAll, &QAction::triggered, this, Guarded([this] { SelectAll(); }));
    menu.exec(event->globalPos());
}

} // namespace platform
