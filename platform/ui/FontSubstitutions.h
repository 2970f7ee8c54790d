#pragma once

namespace platform {

// Maps every font name the windows ask for to a family that is installed here. Idempotent.
void InstallFontSubstitutions();

} // namespace platform
