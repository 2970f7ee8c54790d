#include "FamilyAlias.h"

#include <algorithm>

#include <QFontDatabase>
#include <QString>
#include <fontconfig/fontconfig.h>
#include <qpa/qplatformfontdatabase.h>

namespace platform {

namespace {

// fontconfig lists every name a face carries, localised names too: the list the toolkit builds its
// own from. A question fontconfig cannot answer counts as "present", which leaves the toolkit's
// own search as it was.
bool SystemHasFamily(const QString& family) {
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* faces = nullptr;
    if (pattern && objects &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData())))
        faces = FcFontList(nullptr, pattern, objects);
    const bool present = !faces || faces->nfont > 0;
    if (faces)
        FcFontSetDestroy(faces);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return present;
}

} // namespace

bool AliasMissingFamily(const QString& wanted, const QStringList& substitutes) {
    // Asking also fills the toolkit's font list, which the alias is added to.
    const auto installed = std::find_if(substitutes.begin(), substitutes.end(), [](const QString& family) {
        return QFontDatabase::hasFamily(family);
    });
    if (installed == substitutes.end() || SystemHasFamily(wanted))
        return false;
    QPlatformFontDatabase::registerAliasToFontFamily(*installed, wanted);
    return true;
}

} // namespace platform
