#include "TSpeedButton.h"

namespace platform {

TSpeedButton::TSpeedButton(const QString& caption, QWidget* parent)
    : QToolButton(parent) {
    setText(caption);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus from the text boxes
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TSpeedButton::SetGlyph(const QIcon& glyph) {
    setIcon(glyph);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

} // namespace platform
