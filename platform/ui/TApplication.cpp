/*
 * Builds the toolkit application, then sets its name, fonts, translations, descriptor limit,
 * failure handler and window icon.
 */
#include "TApplication.h"

#include "DescriptorLimit.h"
#include "ErrorReport.h"
#include "FontSubstitutions.h"
#include "HandlerGuard.h"
#include "ToolkitTranslations.h"

#include <QIcon>
#include <QLocale>

namespace platform {

TApplication::TApplication(int& argc, char** argv, const QString& title, const QString& iconFile)
    : app_(argc, argv) {
    // app_ is already constructed here, so these settings act on the live application object.
    Configure(title);
    QApplication::setWindowIcon(QIcon(iconFile));
}

void TApplication::Configure(const QString& title) {
    QCoreApplication::setApplicationName(title);
    QGuiApplication::setApplicationDisplayName(QString());
    InstallFontSubstitutions();
    InstallToolkitTranslations(QLocale::system());
    RaiseDescriptorLimit();
    // Failures that HandlerGuard catches are shown through ErrorReport::Show.
    HandlerGuard::SetFailureHandler(&ErrorReport::Show);
}

} // namespace platform
