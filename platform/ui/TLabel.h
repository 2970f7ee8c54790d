#pragma once

#include <QLabel>
#include <QRect>

namespace platform {

// A label at a fixed place in a window, placed like every other control with SetBounds()
// (WindowFrame.h). It shows its text from its top left corner. Where the installed font needs more
// room than the layout gives it, the label grows right and down from its place, so that its text
// is never clipped.
class TLabel : public QLabel {
    Q_OBJECT
public:
    TLabel(const QString& caption, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    friend void SetBounds(QWidget* widget, int left, int top, int width, int height);

    // The place and size the layout gives, within the parent's client area.
    void Place(const QRect& bounds);
    void Fit();

    QRect bounds_;
};

} // namespace platform
