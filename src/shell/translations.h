#pragma once

class QCoreApplication;

namespace lumisnap {

// Installs the translations for the user's language as the locale gives it (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG): Lumisnap's own, built into the program, and Qt's, where the system has
// them, so that the standard buttons of dialogs speak the same language. English needs none.
void installTranslations(QCoreApplication &app);

} // namespace lumisnap
