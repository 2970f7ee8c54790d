#pragma once

#include <QObject>

class QWidget;

// Counts the paints of a widget: how often the screen was brought up to date.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget);
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override;
};
