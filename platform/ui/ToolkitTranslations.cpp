#include "ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

namespace {

// The catalogue of the widgets' own texts ("&Undo", "OK", ...).
constexpr auto kCatalogue = "qtbase";

// Names the installed translator, so that a second call adds none.
constexpr auto kTranslatorName = "linechat-toolkit-translations";

} // namespace

void InstallToolkitTranslations(const QLocale& locale) {
    auto* application = QCoreApplication::instance();
    if (locale.language() != QLocale::Chinese || application->findChild<QTranslator*>(kTranslatorName))
        return;
    auto* translator = new QTranslator(application);
    translator->setObjectName(kTranslatorName);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, kCatalogue, QStringLiteral("_"), folder)) {
        // Without the catalogue the toolkit's texts stay English; everything else works.
        qWarning("No toolkit translations for %s in %s", qPrintable(locale.name()), qPrintable(folder));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace platform
