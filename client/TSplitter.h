#pragma once

#include <QWidget>

namespace client {

// A vertical bar between two side-by-side panels. Dragging it moves the boundary: the left panel
// takes the new width and the right panel the rest; what the panels hold keeps its size.
class TSplitter : public QWidget {
    Q_OBJECT
public:
    // The narrowest either panel may become.
    static constexpr int kMinPanelWidth = 30;

    TSplitter(QWidget* left, QWidget* right, QWidget* parent);

    // Puts the boundary so that the left panel is `width` wide, within the limits.
    void MoveBoundary(int width);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* left_;
    QWidget* right_;
    int grabOffset_ = -1; // where in the bar the pointer took hold; -1 when not dragging
};

} // namespace client
