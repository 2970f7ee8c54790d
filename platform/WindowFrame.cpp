/*
 * Sets up fixed-size tool windows that have a title bar and only a close button, centres a window
 * on its screen's available area, and places widgets by edge and size.
 */
#include "WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

void MakeToolWindow(QWidget* window, const QSize& clientSize) {
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(clientSize);
}

void CenterOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Frame geometry includes the title bar, so the whole window is centred.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void SetBounds(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
}

} // namespace platform
