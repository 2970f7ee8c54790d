#pragma once

#include <QStringList>

namespace platform {

// Makes `wanted` another name of the first of its `substitutes` that is installed, in the toolkit's
// own font list, so that a font asking for `wanted` is matched to that face at once: the face the
// toolkit would reach through the substitutes anyway. Without it the toolkit first runs fontconfig's
// full sort of every installed face, for each such name and script. Does nothing when this system
// has a face carrying the name `wanted` (that face stays the one drawn) or none of the substitutes.
// Needs the application. Returns whether the alias is in place.
bool AliasMissingFamily(const QString& wanted, const QStringList& substitutes);

} // namespace platform
