#pragma once

#include "LogAnnouncer.h"
#include "LogCaret.h"
#include "LogEntryFacts.h"
#include "LogFind.h"
#include "LogLines.h"
#include "LogRows.h"
#include "LogScroll.h"
#include "LogSelection.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <optional>
#include <utility>

class QHelpEvent;
class QPainter;

namespace platform {

// The log box: a read-only, scrollable list of appended entries that wraps words at its width like
// a text box. The first row of each entry meets the left margin; every later row of it, wrapped or
// after a line break in the text, is indented, so that nothing a peer sends can pass for an entry of
// its own. The user can scroll, select and copy, but not edit; a screen reader reads the text and
// hears each new entry. Users of the box rely only on the members declared here (and QWidget's):
// its inner workings are free to change for speed.
//
// Appends go to the kept text at once; the screen catches up at most once per frame, laying out
// only the rows in view. The view follows the newest line unless the user has scrolled up.
//
// An entry may carry facts (LogEntryFacts: whom it is from, when): every row of it then shows them
// as a tool tip, a screen reader gets them as the box's description while its caret is in the
// entry, and the entries of one sender can be marked with a tinted background. The facts change
// nothing of the text, of what is copied or of the order.
//
// With the keyboard focus the box draws a frame in the highlight colour inside its edges, so that
// the user sees where keys go.
//
// The box ties its parts together: the kept text (LogLines), its rows at the box's width
// (LogRows), the rows in view (LogScroll), the selection (LogSelection), the screen reader's caret
// (LogCaret) and what the screen reader is told (LogAnnouncer, LogAccessible). Itself it paints,
// wraps long lines in view in the background, shows tool tips and turns input into scrolls and
// selections.
class TLogBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogBox(QWidget* parent = nullptr);

    // Adds text as one entry on a new last line; line breaks inside it (CR LF, CR or LF) show as
    // several lines. Appends made in one pass of the event loop reach the screen together.
    void AppendLine(const QString& text);
    void AppendLine(const QString& text, const LogEntryFacts& facts);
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

    // The facts, in words, of the entry on the row at a point of the viewport: what its tool tip
    // shows there; empty where no entry with facts is.
    QString EntryDescriptionAt(const QPoint& point);
    // Tints the rows of every entry from this sender, also of those still to come; an empty sender
    // takes the mark away.
    void MarkSender(const QString& sender);

    // Finds a text in the log (see LogSearch for what matches): the match is selected and
    // scrolled into view. Find() starts at the selection, or else at the top row in view; the
    // next and the previous match go round the ends of the log. The count follows in the
    // background; FindStatusChanged() tells each change. EndFind() stops it, and the selection
    // stays on the match.
    void Find(const QString& pattern);
    void FindNext();
    void FindPrevious();
    void EndFind();
    LogFindStatus FindStatus() const;

signals:
    // The user asked to find in the log (Ctrl+F on it, or its context menu): the window that owns
    // it opens its find bar.
    void FindRequested();
    void FindStatusChanged();

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class LogAccessible;

    // A row in view: its line and the band it fills across the viewport.
    struct RowInView {
        qint64 line = 0;
        QRect band;
    };

    static constexpr int kFrameMs = 16;
    static constexpr int kWrapSliceMs = 4;
    static constexpr int kWrapRestMs = 100;
    static constexpr int kMargin = 2;
    // As wide as the margin, so that the frame covers no text at the sides.
    static constexpr int kFocusFrameWidth = kMargin;

    void KeepPlacesInRange();
    void ScheduleRefresh();
    void Refresh();
    void ResetLayouts();
    void Relayout();
    void SyncScrollBar();
    void ScrollBarMoved(int value);
    void ScrollByRows(int rows);
    void ScrollTo(LogRow top);
    void WrapInBackground();
    void WrapRowsInView(int delayMs);
    int VisibleRows() const;

    // For a screen reader (LogAccessible), by character offsets into Text(): the display row
    // that holds an offset (its end takes in the line break at a line's end), and where a
    // character is in the viewport (empty when it is out of view).
    std::pair<qsizetype, qsizetype> RowAround(qsizetype offset);
    QRectF CharacterRect(qsizetype offset);

    std::optional<RowInView> RowUnder(const QPoint& point);
    void ShowEntryToolTip(const QHelpEvent& event);
    void PaintRowsInView();
    QColor MarkColor() const;
    void DrawFocusFrame(QPainter& painter) const;

    QList<QTextLayout::FormatRange> SelectionIn(const LogChunk& chunk) const;
    LogPosition HitTest(const QPoint& point);
    void SelectTo(const QPoint& point);
    void SetSelection(LogPosition anchor, LogPosition cursor);
    bool HasSelection() const { return !selection_.IsEmpty(); }
    LogPosition FindOrigin();
    void ShowMatch(LogPosition from, LogPosition to);

    LogLines lines_;
    LogRows rows_{lines_};
    LogAnnouncer announcer_{this, lines_};
    // The places they keep name kept lines only: KeepPlacesInRange() moves them as lines go.
    LogScroll scroll_{lines_, rows_, *viewport()};
    LogSelection selection_;
    LogCaret caret_{lines_, selection_, announcer_};
    LogFind find_{lines_, [this](LogPosition from, LogPosition to) { ShowMatch(from, to); }, this};
    bool appended_ = false; // since the last refresh
    QString markedSender_;
    bool syncingScrollBar_ = false;
    int wheelRemainder_ = 0;
    QTimer refreshTimer_;
    QTimer wrapTimer_;
    QElapsedTimer sinceRefresh_;
};

} // namespace platform
