/*
 * Counts the paint events reaching a widget through an event filter that passes every event on.
 */
#include "PaintCounter.h"

#include <QEvent>
#include <QWidget>

PaintCounter::PaintCounter(QWidget* widget) {
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    paints += event->type() == QEvent::Paint;
    return false;
}
