#pragma once

#include <QDialog>

class QSize;

namespace platform {

// A settings dialog: a tool window of fixed client size, centred on the screen at every showing and
// shown modally. It has no default or cancel button: Enter and Escape do nothing special, and only
// its own buttons and its close control end a showing (the close control only hides it).
class TDialogForm : public QDialog {
    Q_OBJECT
public:
    TDialogForm(const QString& caption, const QSize& clientSize, QWidget* parent = nullptr);

    // Centres the dialog and runs it modally until it hides.
    int ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace platform
