#include "BoxPresenter.h"

#include <QMessageBox>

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
    message.exec();
}

} // namespace platform
