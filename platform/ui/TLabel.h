#pragma once

#include <QLabel>
#include <QRect>

namespace platform {

// A label at a fixed place in a window. It shows its text from its top left corner. Where the
// installed font needs more room than the layout gives it, the label grows right and down from
// its place, so that its text is never clipped.
class TLabel : public QLabel {
    Q_OBJECT
public:
    TLabel(const QString& caption, QWidget* parent);

    // Sets the label's place and size within its parent's client area, as the layout gives them.
    void SetBounds(int left, int top, int width, int height);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Fit();

    QRect bounds_;
};

} // namespace platform
