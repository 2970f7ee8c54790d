/*
 * Hands a plain box, captioned with the application name, to BoxPresenter to show.
 */
#include "ShowMessage.h"

#include "BoxPresenter.h"

#include <QCoreApplication>

namespace platform {

void ShowMessage(const QString& text) {
    BoxPresenter::Present({ShownBox::Kind::Plain, QCoreApplication::applicationName(), text});
}

} // namespace platform
