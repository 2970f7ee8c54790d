/*
 * Copies the process environment, drops every locale variable, and sets the single one asked for.
 */
#include "LocaleEnvironment.h"

#include <QStringList>

QProcessEnvironment EnvironmentWithLocale(const QString& variable, const QString& locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") ||
            name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    }
    // Added after the removals, so LC_ALL or LANG can be the variable chosen without being removed
    // again.
    environment.insert(variable, locale);
    return environment;
}
