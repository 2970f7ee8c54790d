#pragma once

#include <QProcessEnvironment>
#include <QString>

// This process's environment with every locale variable (LC_*, LANG, LANGUAGE) taken out and one
// put in: variable=locale. A program started in it reads exactly that locale.
QProcessEnvironment EnvironmentWithLocale(const QString& variable, const QString& locale);
