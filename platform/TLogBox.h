#pragma once

#include "LogLayoutCache.h"
#include "LogLines.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <compare>

namespace platform {

// The log box: a read-only, scrollable list of appended lines that wraps words at its width.
// The user can scroll, select and copy, but not edit. Users of the box rely only on the members
// declared here (and QWidget's): its inner workings are free to change for speed.
//
// Appends go to the kept text at once; the screen catches up at most once per frame, laying out
// only the rows in view. The view follows the newest line unless the user has scrolled up.
class TLogBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogBox(QWidget* parent = nullptr);

    // Adds text as a new last line; line breaks inside it show as several lines. Appends made in
    // one pass of the event loop reach the screen together.
    void AppendLine(const QString& text);
    void Clear();
    // Everything appended and still kept: each line followed by a line break.
    QString Text() const;
    qsizetype Length() const;

    qint64 LineCount() const;
    // Brings the screen up to date with the appends at once instead of at the next frame.
    void Flush();
    // Bound of the kept text (64 MiB unless set): its bytes as UTF-16 and a small fixed cost per
    // line. Beyond it the oldest lines give way to one line that says so.
    void SetMaxBytes(qint64 maxBytes);
    bool IsFollowingNewest() const;
    QString SelectedText() const;
    void SelectAll();
    void CopySelection();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The first row on screen: a row of a segment of a line.
    struct RowPosition {
        qint64 line = 0;
        qsizetype segment = 0;
        int row = 0;
        auto operator<=>(const RowPosition&) const = default;
    };

    static constexpr int kFrameMs = 16;
    static constexpr int kMargin = 2;

    void ScheduleRefresh();
    void Refresh();
    void ResetLayouts();
    void SyncScrollBar();
    void ScrollBarMoved(int value);
    void ScrollByRows(int rows);
    void ScrollTo(RowPosition top);

    LogLayoutCache::Layout LayoutOf(const RowPosition& position);
    int RowsOf(const RowPosition& position);
    bool StepForward(RowPosition& position);
    bool StepBack(RowPosition& position);
    RowPosition Bottom();
    RowPosition Clamped(RowPosition position);
    int VisibleRows() const;

    QList<QTextLayout::FormatRange> SelectionIn(const RowPosition& position) const;
    LogPosition HitTest(const QPoint& point);
    void SelectTo(const QPoint& point);
    bool HasSelection() const { return anchor_ != cursor_; }

    LogLines lines_;
    LogLayoutCache layouts_;
    RowPosition top_;
    bool following_ = true;
    LogPosition anchor_;
    LogPosition cursor_;
    bool selecting_ = false;
    bool syncingScrollBar_ = false;
    int wheelRemainder_ = 0;
    QTimer refreshTimer_;
    QElapsedTimer sinceRefresh_;
};

} // namespace platform
