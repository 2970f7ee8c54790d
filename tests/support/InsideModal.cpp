#include "InsideModal.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace testsupport {

bool InsideModal(QDialog& dialog, const std::function<void()>& trigger, const std::function<void()>& inside) {
    bool shown = false;
    // Fires inside the dialog's modal loop, or after the trigger when no dialog showed.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        if (shown)
            inside();
        dialog.hide(); // ends the modal showing whatever happened inside
    });
    trigger();
    QCoreApplication::processEvents(); // a trigger that showed nothing leaves the timer pending
    return shown;
}

} // namespace testsupport
