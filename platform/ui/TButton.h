#pragma once

#include <QPushButton>

namespace platform {

// A dialog's push button. It is never the dialog's default button, so Enter in an entry does
// nothing; but a focused button is pressed by Enter as well as by Space, as keyboard users expect.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace platform
