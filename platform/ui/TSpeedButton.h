#pragma once

#include <QToolButton>

namespace platform {

// A flat tool-bar button with an optional 16 x 16 picture left of its caption.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(const QString& caption, QWidget* parent = nullptr);

    void SetGlyph(const QIcon& glyph);
};

} // namespace platform
