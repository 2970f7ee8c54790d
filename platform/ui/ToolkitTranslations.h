#pragma once

class QLocale;

namespace platform {

// Loads the toolkit's own texts (context menus, standard buttons) in the user's language when that
// is Chinese, from the translations the system's Qt installs. Other locales keep the toolkit's
// English, as the windows' own texts are Chinese and English. Idempotent; needs the application.
void InstallToolkitTranslations(const QLocale& locale);

} // namespace platform
