#include "TLabel.h"

#include <QEvent>

namespace platform {

TLabel::TLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    bounds_ = QRect(left, top, width, height);
    Fit();
}

void TLabel::changeEvent(QEvent* event) {
    // A label takes its font from its parent too, which may change after it was placed.
    if (event->type() == QEvent::FontChange && bounds_.isValid())
        Fit();
    QLabel::changeEvent(event);
}

void TLabel::Fit() {
    setGeometry(QRect(bounds_.topLeft(), bounds_.size().expandedTo(sizeHint())));
}

} // namespace platform
