#include "TDialogForm.h"

#include "ControlStyle.h"
#include "WindowFrame.h"

#include <QKeyEvent>

namespace platform {

TDialogForm::TDialogForm(const QString& caption, const QSize& clientSize, QWidget& owner)
    : QDialog(&owner) {
    setWindowTitle(caption);
    setFont(FontOf(QStringLiteral("MS Sans Serif"), 8));
    MakeOwnedToolWindow(this, clientSize);
}

int TDialogForm::ShowModal() {
    // Every showing starts at the first entry, ready for typing, not on the button that ended the
    // last showing.
    if (QWidget* last = focusWidget())
        last->clearFocus();
    const int result = exec();
    // The window manager hands the keyboard on to some window when the dialog goes. A dialog that
    // closes just after a message box of its own has closed gives it no time to choose well: it
    // may choose another program's window. The owner asks for it back, with the control it had.
    parentWidget()->activateWindow();
    return result;
}

void TDialogForm::keyPressEvent(QKeyEvent* event) {
    // QDialog would close on Escape; here it is an ordinary key that nothing handles.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace platform
