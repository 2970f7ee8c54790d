/*
 * Frames top-level windows and places child controls: both frame calls set the same caption flags
 * and a fixed size, then hand the window to FrameHints with its role, and SetBounds routes labels
 * to TLabel::Place.
 */
#include "WindowFrame.h"

#include "FrameHints.h"
#include "TLabel.h"

#include <QWidget>

namespace platform {

namespace {

// CustomizeWindowHint drops the default caption buttons, leaving only the title and the close
// control.
constexpr Qt::WindowFlags kCloseControlOnly =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

void MakeToolWindow(QWidget* window, const QSize& clientSize) {
    window->setWindowFlags(Qt::Window | kCloseControlOnly);
    window->setFixedSize(clientSize);
    FrameHints::Install(window, FrameHints::Role::MainWindow);
}

void MakeOwnedToolWindow(QWidget* dialog, const QSize& clientSize) {
    // The dialog type makes the owner's window its transient parent.
    dialog->setWindowFlags(Qt::Dialog | kCloseControlOnly);
    dialog->setFixedSize(clientSize);
    FrameHints::Install(dialog, FrameHints::Role::OwnedDialog);
}

void SetBounds(QWidget* widget, int left, int top, int width, int height) {
    if (auto* label = qobject_cast<TLabel*>(widget))
        label->Place(QRect(left, top, width, height));
    else
        widget->setGeometry(left, top, width, height);
}

} // namespace platform
