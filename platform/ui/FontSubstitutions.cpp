#include "FontSubstitutions.h"

#include "FamilyAlias.h"

#include <QFont>
#include <QStringList>

namespace platform {

void InstallFontSubstitutions() {
    struct Substitution {
        const char16_t* wanted;
        QStringList installed;
    };
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    const QString kai = QStringLiteral("AR PL UKai CN"); // a brush script, like the Xingkai face asked for
    const QString ming = QStringLiteral("AR PL UMing CN");
    const Substitution substitutions[] = {
        {u"MS Sans Serif", {sans, ming}}, {u"华文行楷", {kai, ming}}, {u"宋体", {ming, sans}},
        {u"Courier", {mono, ming}},       {u"Tahoma", {sans, ming}},  {u"ItalicC", {serif, kai}},
        {u"Italic", {serif, kai}},
    };
    for (const Substitution& substitution : substitutions) {
        const QString wanted = QString::fromUtf16(substitution.wanted);
        QFont::removeSubstitutions(wanted);
        QFont::insertSubstitutions(wanted, substitution.installed);
        // The substitutes stay as well: they keep the faces Chinese text falls back to in order.
        AliasMissingFamily(wanted, substitution.installed);
    }
}

} // namespace platform
