#pragma once
// Qt's own texts (context menus, standard buttons, key names such as "Strg"
// in shortcuts) in the language the application's own texts use, from the
// system's Qt translations (Debian: qt6-translations-l10n). Without them, or
// for English, Qt keeps its built-in English. Main thread, once the
// application object exists; the translator lives until the program ends.

#include <string>

// `language` as for platform::installTranslations ("de"; empty: the system's).
// Answers whether a table was installed; otherwise any table installed
// before is removed (Qt speaks English again).
bool BVInstallQtTranslations(const std::string& language = {});
