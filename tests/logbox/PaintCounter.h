#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paints of a widget: how often the screen was brought up to date.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
