#pragma once

#include <QObject>

namespace testkit {

// Counts the paints of a widget (or of its viewport): how often the screen was brought up to date.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* widget);
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override;
};

} // namespace testkit
