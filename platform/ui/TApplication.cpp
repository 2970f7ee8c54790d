#include "TApplication.h"

#include "DescriptorLimit.h"
#include "ErrorReport.h"
#include "FontSubstitutions.h"
#include "HandlerGuard.h"

namespace platform {

TApplication::TApplication(int& argc, char** argv, const QString& title)
    : app_(argc, argv) {
    Configure(title);
}

void TApplication::Configure(const QString& title) {
    QCoreApplication::setApplicationName(title);
    QGuiApplication::setApplicationDisplayName(QString());
    InstallFontSubstitutions();
    RaiseDescriptorLimit();
    HandlerGuard::SetFailureHandler(&ErrorReport::Show);
}

} // namespace platform
