#include "TLabel.h"

#include <QEvent>

namespace platform {

TLabel::TLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::Place(const QRect& bounds) {
    bounds_ = bounds;
    Fit();
}

void TLabel::changeEvent(QEvent* event) {
    // The label measures its text anew for the new font first: fitted before, it kept the old size.
    QLabel::changeEvent(event);
    // A label takes its font from its parent too, which may change after it was placed.
    if (event->type() == QEvent::FontChange && bounds_.isValid())
        Fit();
}

void TLabel::Fit() {
    setGeometry(QRect(bounds_.topLeft(), bounds_.size().expandedTo(sizeHint())));
}

} // namespace platform
