#include "BoxPresenter.h"

#include "FrameHints.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>

namespace platform {

namespace {

BoxPresenter::Recorder& CurrentRecorder() {
    static BoxPresenter::Recorder recorder;
    return recorder;
}

} // namespace

void BoxPresenter::SetRecorder(Recorder recorder) {
    CurrentRecorder() = std::move(recorder);
}

void BoxPresenter::Present(const ShownBox& box) {
    if (CurrentRecorder()) {
        CurrentRecorder()(box);
        return;
    }
    const auto icon = box.kind == ShownBox::Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    // No parent: the box is centred on the screen. Texts quote what peers and users typed, so
    // they are never read as markup.
    QMessageBox message(icon, box.caption, box.text, QMessageBox::Ok);
    message.setTextFormat(Qt::PlainText);
    MakeDialogOfCurrentWindow(message);
    message.exec();
}

void BoxPresenter::MakeDialogOfCurrentWindow(QWidget& box) {
    // A minimised box would still block its program, with no taskbar entry of its own to bring
    // it back: it gets the dialogs' frame with only a close control.
    FrameHints::Install(&box, FrameHints::Role::OwnedDialog);
    // A window manager keeps a box above the window it belongs to and lets it take the focus; a box
    // that belongs to no window opens behind a modal dialog that has the focus, and the program
    // then seems to hang.
    QWidget* current = QApplication::activeModalWidget();
    if (current == nullptr)
        current = QApplication::activeWindow();
    if (current == nullptr || current->windowHandle() == nullptr)
        return;
    box.winId(); // the box's own native window, which carries the link
    box.windowHandle()->setTransientParent(current->windowHandle());
}

} // namespace platform
