#pragma once

#include <QDialog>

class QSize;

namespace platform {

// A settings dialog of a main window: a tool window of fixed client size, kept above its owner,
// centred on the screen at every showing and shown modally. It has no default or cancel button:
// Enter and Escape do nothing special, and only its own buttons and its close control end a
// showing (the close control only hides it). Its buttons are TButtons, which are never the default.
class TDialogForm : public QDialog {
    Q_OBJECT
public:
    // The owner must outlive the dialog, as the main windows do in both programs.
    TDialogForm(const QString& caption, const QSize& clientSize, QWidget& owner);

    // Runs the dialog modally until it hides, with the focus on its first control; the owner then
    // has the keyboard again.
    int ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace platform
