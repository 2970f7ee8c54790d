#pragma once

#include "PaintCounter.h"
#include "TLogBox.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <climits>

// A log box at the server window's size (unless told otherwise), shown and exposed.
struct ShownLogBox {
    // Counts paints from before the box shows, so that the paint of showing it is seen.
    explicit ShownLogBox(QSize size = QSize(300, 145))
        : paints(box.viewport()) {
        box.resize(size);
        box.show();
        ready = QTest::qWaitForWindowExposed(&box);
    }
    void AppendNumbered(int count, const QString& prefix = QStringLiteral("line ")) {
        for (int i = 0; i < count; ++i)
            box.AppendLine(prefix + QString::number(i));
    }
    QScrollBar* Bar() const { return box.verticalScrollBar(); }
    bool AtBottom() const { return Bar()->value() == Bar()->maximum(); }
    void Wheel(int notches) {
        const QPointF centre = box.viewport()->rect().center();
        QWheelEvent event(centre, box.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box.viewport(), &event);
    }
    // The text a screen reader reads.
    QAccessibleTextInterface* Accessible() const {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(const_cast<platform::TLogBox*>(&box));
        return accessible != nullptr ? accessible->textInterface() : nullptr;
    }
    // The leftmost painted pixel within the rows from top to bottom of the view, or -1 when none
    // differs from the background.
    int InkLeft(int top = 0, int bottom = INT_MAX) {
        box.clearFocus(); // the text's ink alone, without the frame of a focused box
        const QImage image = box.viewport()->grab().toImage();
        const QRgb background = box.palette().color(QPalette::Base).rgb();
        for (int x = 0; x < image.width(); ++x)
            for (int y = qMax(0, top); y < qMin(bottom, image.height()); ++y)
                if (image.pixel(x, y) != background)
                    return x;
        return -1;
    }
    // True when some pixel of the view differs from the background: text was painted.
    bool ShowsText() { return InkLeft() >= 0; }

    platform::TLogBox box;
    testkit::PaintCounter paints;
    bool ready = false;
};
