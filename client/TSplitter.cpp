/*
 * Implements a draggable vertical bar that resizes two sibling panels. A left-button press records
 * where in the bar the pointer took hold. Each later move turns the pointer's place in the parent
 * into a new left-panel width for MoveBoundary. Release ends the drag.
 */
#include "TSplitter.h"

#include <QMouseEvent>
#include <algorithm>

namespace client {

TSplitter::TSplitter(QWidget* left, QWidget* right, QWidget* parent)
    : QWidget(parent)
    , left_(left)
    , right_(right) {
    setCursor(Qt::SplitHCursor);
}

void TSplitter::MoveBoundary(int width) {
    // The x just past the right panel stays fixed, so the panels and the bar always share the same
    // total span.
    const int rightEdge = right_->geometry().right() + 1;
    // Leaves kMinPanelWidth for the right panel: with a right edge of 616, a bar 4 wide and the
    // left panel at 0, this gives 582.
    const int widest = rightEdge - this->width() - kMinPanelWidth - left_->x();
    // max keeps clamp's upper bound at least its lower bound when the span is too narrow for both
    // minimums.
    const int leftWidth = std::clamp(width, kMinPanelWidth, std::max(kMinPanelWidth, widest));
    left_->resize(leftWidth, left_->height());
    move(left_->x() + leftWidth, y());
    const int rightLeft = x() + this->width();
    right_->setGeometry(rightLeft, right_->y(), rightEdge - rightLeft, right_->height());
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Keeping the offset inside the bar stops the bar from jumping its left edge to the pointer.
    grabOffset_ = event->position().toPoint().x();
    event->accept();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (grabOffset_ < 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The bar's new left in parent coordinates is the pointer's x less the grab offset.
    const int barLeft = mapToParent(event->position().toPoint()).x() - grabOffset_;
    MoveBoundary(barLeft - left_->x());
    event->accept();
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        grabOffset_ = -1;
    QWidget::mouseReleaseEvent(event);
}

} // namespace client
