#include "TLogBox.h"

#include "HandlerGuard.h"
#include "LogAccessible.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace platform {

TLogBox::TLogBox(QWidget* parent)
    : QAbstractScrollArea(parent) {
    LogAccessible::Install();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, Guarded([this] { Refresh(); }));
    wrapTimer_.setSingleShot(true);
    connect(&wrapTimer_, &QTimer::timeout, this, Guarded([this] { WrapInBackground(); }));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { HandlerGuard::Run([this, value] { ScrollBarMoved(value); }); });
    connect(&find_, &LogFind::StatusChanged, this, &TLogBox::FindStatusChanged);
    sinceRefresh_.start();
    ResetLayouts();
}

void TLogBox::AppendLine(const QString& text) {
    AppendLine(text, {});
}

void TLogBox::AppendLine(const QString& text, const LogEntryFacts& facts) {
    if (lines_.Append(text, facts))
        KeepPlacesInRange();
    find_.LinesChanged();
    appended_ = true;
    ScheduleRefresh();
}

void TLogBox::Clear() {
    announcer_.AnnounceClearing();
    lines_.Clear();
    KeepPlacesInRange();
    caret_.FollowNewest();
    scroll_.FollowNewest();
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
    refreshTimer_.stop();
    Refresh();
}

void TLogBox::SetMaxBytes(qint64 maxBytes) {
    if (lines_.SetMaxBytes(maxBytes))
        KeepPlacesInRange();
    ScheduleRefresh();
}

// Where what the box keeps of its lines (the top row in view, which the background wrap also
// starts from, the selection and with it the caret) follows the lines that went: at once, after
// the bound dropped lines or the box was cleared, before a frame, a slice of the wrap or a screen
// reader reads it.
void TLogBox::KeepPlacesInRange() {
    selection_.KeepInRange(lines_.Start());
    scroll_.KeepInRange();
    find_.LinesChanged();
    if (lines_.LineCount() == 0)
        wrapTimer_.stop();
}

bool TLogBox::IsFollowingNewest() const {
    return scroll_.IsFollowingNewest();
}

QString TLogBox::SelectedText() const {
    return selection_.Text(lines_);
}

void TLogBox::SelectAll() {
    SetSelection(lines_.Start(), lines_.End());
}

void TLogBox::CopySelection() {
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void TLogBox::MarkSender(const QString& sender) {
    if (sender == markedSender_)
        return;
    markedSender_ = sender;
    viewport()->update();
}

void TLogBox::Find(const QString& pattern) {
    find_.Start(pattern, FindOrigin());
}

void TLogBox::FindNext() {
    find_.Step(true, FindOrigin());
}

void TLogBox::FindPrevious() {
    find_.Step(false, FindOrigin());
}

void TLogBox::EndFind() {
    find_.Stop();
}

LogFindStatus TLogBox::FindStatus() const {
    return find_.Status();
}

// Typing on in the find bar keeps the match it is on while that still matches.
LogPosition TLogBox::FindOrigin() {
    if (HasSelection())
        return selection_.Range().first;
    const LogRow top = scroll_.Clamped(scroll_.Top());
    return {top.line, top.start};
}

// The match's row comes into view a third of the view from the top, unless it is in view already.
void TLogBox::ShowMatch(LogPosition from, LogPosition to) {
    SetSelection(from, to);
    bool inView = false;
    scroll_.VisitRowsInView([&](const LogRows::Placed& placed, qreal top) {
        const QTextLine row = placed.Row();
        const qsizetype start = placed.chunk.start + row.textStart();
        inView = placed.chunk.line == from.line && from.offset >= start &&
                 from.offset <= start + row.textLength() && top + row.height() <= viewport()->height();
        return !inView;
    });
    if (inView)
        return;
    ScrollTo(rows_.Above(rows_.RowAt(from.line, from.offset), VisibleRows() / 3));
}

// Appends within one frame cost one layout of the rows in view and one repaint.
void TLogBox::ScheduleRefresh() {
    if (!refreshTimer_.isActive())
        refreshTimer_.start(int(qMax<qint64>(0, kFrameMs - sinceRefresh_.elapsed())));
}

void TLogBox::Refresh() {
    sinceRefresh_.restart();
    announcer_.Announce();
    caret_.Tell(false);
    scroll_.Settle();
    SyncScrollBar();
    viewport()->update();
    // While entries keep coming a view that follows them moves on: a very long line in it is
    // wrapped on once it rests.
    WrapRowsInView(std::exchange(appended_, false) && scroll_.IsFollowingNewest() ? kWrapRestMs : 0);
}

void TLogBox::ResetLayouts() {
    rows_.Reset(font(), viewport(), viewport()->width() - 2 * kMargin);
}

// The rows wrap anew at the new width or font, and the view settles on them at once.
void TLogBox::Relayout() {
    ResetLayouts();
    Refresh();
}

void TLogBox::SyncScrollBar() {
    const QScopedValueRollback guard(syncingScrollBar_, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(VisibleRows());
    if (lines_.LineCount() == 0) {
        bar->setRange(0, 0);
        return;
    }
    bar->setRange(0, scroll_.BottomUnit());
    bar->setValue(scroll_.TopUnit());
}

void TLogBox::ScrollBarMoved(int value) {
    if (syncingScrollBar_ || lines_.LineCount() == 0)
        return;
    ScrollTo(value >= verticalScrollBar()->maximum() ? scroll_.Bottom() : scroll_.RowAtUnit(value));
}

void TLogBox::ScrollByRows(int rows) {
    if (lines_.LineCount() > 0)
        ScrollTo(scroll_.RowsAway(rows));
}

// A scroll that the user makes.
void TLogBox::ScrollTo(LogRow top) {
    scroll_.ScrollTo(top);
    SyncScrollBar();
    viewport()->update();
    WrapRowsInView(0);
}

// Very long lines in view are wrapped on exactly, a slice at a time between other events, until
// their rows no longer depend on an anchor (see LogRows).
void TLogBox::WrapRowsInView(int delayMs) {
    if (lines_.LineCount() == 0 || (wrapTimer_.isActive() && delayMs == 0))
        return;
    const qint64 last = scroll_.LastLineInView();
    for (qint64 line = scroll_.Top().line; line <= last; ++line) {
        if (!rows_.IsWrapped(line)) {
            wrapTimer_.start(delayMs);
            return;
        }
    }
}

void TLogBox::WrapInBackground() {
    QElapsedTimer slice;
    slice.start();
    const qint64 last = scroll_.LastLineInView();
    bool more = false;
    for (qint64 line = scroll_.Top().line; line <= last && !more; ++line) {
        while (!rows_.IsWrapped(line) && slice.elapsed() < kWrapSliceMs)
            rows_.WrapFurther(line);
        more = !rows_.IsWrapped(line);
    }
    // A pause as long as the slice leaves at least half of the time to everything else.
    if (more)
        wrapTimer_.start(kWrapSliceMs);
    // The rows in view settle as the exact wrap passes their anchors.
    ScheduleRefresh();
}

int TLogBox::VisibleRows() const {
    return qMax(1, viewport()->height() / qMax(1, fontMetrics().lineSpacing()));
}

std::pair<qsizetype, qsizetype> TLogBox::RowAround(qsizetype offset) {
    if (lines_.LineCount() == 0)
        return {0, 0};
    const LogPosition position = lines_.PositionAt(offset);
    const LogRow row = rows_.RowAt(position.line, position.offset);
    LogRow next = row;
    const bool rowEndsInLine = rows_.Next(next) && next.line == row.line;
    const LogPosition end = rowEndsInLine ? LogPosition{row.line, next.start} : LogPosition{row.line + 1, 0};
    const qsizetype endOffset = end.line < lines_.EndLine() ? lines_.OffsetOf(end) : lines_.Length();
    return {lines_.OffsetOf({row.line, row.start}), endOffset};
}

QRectF TLogBox::CharacterRect(qsizetype offset) {
    const LogPosition position = lines_.PositionAt(offset);
    QRectF rect;
    scroll_.VisitRowsInView([&](const LogRows::Placed& placed, qreal top) {
        const QTextLine row = placed.Row();
        const qsizetype at = position.offset - placed.chunk.start;
        const qsizetype rowEnd = row.textStart() + row.textLength();
        // The place after a row's last character is the next row's first, but at the line's end.
        const bool endsLine = placed.chunk.start + rowEnd == lines_.Line(position.line).size();
        if (placed.chunk.line != position.line || at < row.textStart() || at > rowEnd ||
            (at == rowEnd && !endsLine))
            return placed.chunk.line <= position.line;
        const qreal left = row.cursorToX(int(at));
        const qreal right = at < rowEnd ? row.cursorToX(int(at + 1)) : left;
        rect = QRectF(kMargin + qMin(left, right), top, qAbs(right - left), row.height());
        return false;
    });
    return rect;
}

std::optional<TLogBox::RowInView> TLogBox::RowUnder(const QPoint& point) {
    std::optional<RowInView> found;
    const int width = viewport()->width();
    scroll_.VisitRowsInView([&](const LogRows::Placed& placed, qreal top) {
        const qreal bottom = top + placed.Row().height();
        if (point.y() >= top && point.y() < bottom)
            found = RowInView{placed.chunk.line, QRectF(0, top, width, bottom - top).toAlignedRect()};
        return point.y() >= bottom;
    });
    return found;
}

// The tool tip stays while the pointer is on the same row; every row of an entry shows its facts.
void TLogBox::ShowEntryToolTip(const QHelpEvent& event) {
    const std::optional<RowInView> row = RowUnder(event.pos());
    const QString description = row ? lines_.FactsOf(row->line).Description() : QString();
    if (description.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event.globalPos(), description, viewport(), row->band);
}

QString TLogBox::EntryDescriptionAt(const QPoint& point) {
    const std::optional<RowInView> row = RowUnder(point);
    return row ? lines_.FactsOf(row->line).Description() : QString();
}

// A light tint of the selection colour: seen at a glance, while a selection still shows over it.
QColor TLogBox::MarkColor() const {
    constexpr qreal kTint = 0.2;
    const QColor base = palette().color(QPalette::Base);
    const QColor tint = palette().color(QPalette::Highlight);
    const auto mix = [&](int from, int to) { return qRound(from + (to - from) * kTint); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

QList<QTextLayout::FormatRange> TLogBox::SelectionIn(const LogChunk& chunk) const {
    const auto selected = selection_.In(chunk);
    if (!selected)
        return {};
    QTextLayout::FormatRange range;
    range.start = int(selected->first);
    range.length = int(selected->second - selected->first);
    range.format.setBackground(palette().brush(QPalette::Highlight));
    range.format.setForeground(palette().brush(QPalette::HighlightedText));
    return {range};
}

bool TLogBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    HandlerGuard::Run([this, event] { ShowEntryToolTip(*static_cast<QHelpEvent*>(event)); });
    return true;
}

void TLogBox::paintEvent(QPaintEvent*) {
    HandlerGuard::Run([this] { PaintRowsInView(); });
}

void TLogBox::PaintRowsInView() {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qreal width = viewport()->width();
    const LogSenders::Id marked = lines_.FindSender(markedSender_);
    const QColor markColor = MarkColor();
    scroll_.VisitRowsInView([&](const LogRows::Placed& placed, qreal top) {
        // Only this row of the piece: the piece's last laid-out row may belong to the next one.
        const QTextLine row = placed.Row();
        const QRectF band(0, top, width, row.height());
        painter.setClipRect(band);
        if (marked != LogSenders::kNobody && lines_.SenderOf(placed.chunk.line) == marked)
            painter.fillRect(band, markColor);
        placed.layout->draw(&painter, QPointF(kMargin, top - row.y()), SelectionIn(placed.chunk), band);
        return true;
    });
    if (hasFocus())
        DrawFocusFrame(painter);
}

void TLogBox::DrawFocusFrame(QPainter& painter) const {
    const QRect outer = viewport()->rect();
    constexpr int w = kFocusFrameWidth;
    QPainterPath frame; // filled odd-even: the band between the two rectangles
    frame.addRect(outer);
    frame.addRect(outer.adjusted(w, w, -w, -w));
    painter.setClipping(false);
    painter.fillPath(frame, palette().color(QPalette::Highlight));
}

void TLogBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    HandlerGuard::Run([this] { Relayout(); });
}

void TLogBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        HandlerGuard::Run([this] { Relayout(); });
}

void TLogBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the focus frame
}

void TLogBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TLogBox::keyPressEvent(QKeyEvent* event) {
    HandlerGuard::Run([this, event] {
        if (event->matches(QKeySequence::Copy))
            CopySelection();
        else if (event->matches(QKeySequence::SelectAll))
            SelectAll();
        else if (event->matches(QKeySequence::Find))
            emit FindRequested();
        else if (event->matches(QKeySequence::MoveToStartOfDocument))
            ScrollTo({lines_.FirstLine(), 0});
        else if (event->matches(QKeySequence::MoveToEndOfDocument))
            ScrollTo(scroll_.Bottom());
        else if (event->matches(QKeySequence::MoveToPreviousPage))
            ScrollByRows(-VisibleRows());
        else if (event->matches(QKeySequence::MoveToNextPage))
            ScrollByRows(VisibleRows());
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            ScrollByRows(event->key() == Qt::Key_Up ? -1 : 1);
        else
            return QAbstractScrollArea::keyPressEvent(event);
        event->accept();
    });
}

void TLogBox::wheelEvent(QWheelEvent* event) {
    // Touch pads send fractions of a notch; they add up to whole notches.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    HandlerGuard::Run([this, notches] { ScrollByRows(-notches * QApplication::wheelScrollLines()); });
    event->accept();
}

LogPosition TLogBox::HitTest(const QPoint& point) {
    LogPosition hit = lines_.Start();
    scroll_.VisitRowsInView([&](const LogRows::Placed& placed, qreal top) {
        const QTextLine row = placed.Row();
        hit = {placed.chunk.line, placed.chunk.start + row.xToCursor(point.x() - kMargin)};
        return point.y() >= top + row.height();
    });
    return hit;
}

// Dragging past the top or bottom edge scrolls a row per move, so a selection can grow past the
// rows in view.
void TLogBox::SelectTo(const QPoint& point) {
    const QRect area = viewport()->rect();
    if (point.y() < area.top())
        ScrollByRows(-1);
    else if (point.y() > area.bottom())
        ScrollByRows(1);
    const LogPosition hit = HitTest(QPoint(std::clamp(point.x(), area.left(), area.right()),
                                           std::clamp(point.y(), area.top(), area.bottom())));
    SetSelection(selection_.Anchor(), hit);
}

void TLogBox::SetSelection(LogPosition anchor, LogPosition cursor) {
    selection_.Set(anchor, cursor);
    caret_.FollowCursor();
    caret_.Tell(true);
    viewport()->update();
}

void TLogBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    HandlerGuard::Run([this, event] {
        selection_.SetDragging(true);
        const QPoint point = event->position().toPoint();
        if (!(event->modifiers() & Qt::ShiftModifier))
            selection_.Set(HitTest(point), selection_.Cursor());
        SelectTo(point);
    });
}

void TLogBox::mouseMoveEvent(QMouseEvent* event) {
    if (selection_.Dragging())
        HandlerGuard::Run([this, event] { SelectTo(event->position().toPoint()); });
}

void TLogBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selection_.Dragging())
        return QAbstractScrollArea::mouseReleaseEvent(event);
    selection_.SetDragging(false);
    HandlerGuard::Run([this] {
        QClipboard* clipboard = QApplication::clipboard();
        if (HasSelection() && clipboard->supportsSelection())
            clipboard->setText(SelectedText(), QClipboard::Selection);
    });
}

void TLogBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("复制(&C)"));
    copy->setEnabled(HasSelection());
    connect(copy, &QAction::triggered, this, Guarded([this] { CopySelection(); }));
    QAction* selectAll = menu.addAction(QStringLiteral("全选(&A)"));
    connect(selectAll, &QAction::triggered, this, Guarded([this] { SelectAll(); }));
    QAction* find = menu.addAction(QStringLiteral("查找(&F)…"));
    connect(find, &QAction::triggered, this, &TLogBox::FindRequested);
    menu.exec(event->globalPos());
}

} // namespace platform
