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
    return exec();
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
