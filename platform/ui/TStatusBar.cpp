#include "TStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace platform {

TStatusBar::TStatusBar(QWidget* parent)
    : QFrame(parent)
    , label_(new QLabel(this)) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    label_->setTextFormat(Qt::PlainText); // texts may quote what peers sent
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(label_);
}

void TStatusBar::SetSimpleText(const QString& text) {
    label_->setText(text);
}

QString TStatusBar::SimpleText() const {
    return label_->text();
}

void TStatusBar::SetHint(const QString& hint) {
    setToolTip(hint);
    // The screen reader meets the label, which shows the text.
    label_->setAccessibleDescription(hint);
    setAccessibleDescription(hint);
}

} // namespace platform
