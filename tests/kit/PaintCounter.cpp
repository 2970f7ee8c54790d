/*
 * An event filter that counts the Paint events of the watched object and lets every event through.
 */
#include "PaintCounter.h"

#include <QEvent>

namespace testkit {

PaintCounter::PaintCounter(QObject* widget) {
    widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    paints += event->type() == QEvent::Paint;
    return false;
}

} // namespace testkit
