#pragma once
// Localised texts by key: ID-based Qt translations (.ts in resources/, compiled
// to .qm and embedded at build time). Any thread, after installTranslations().

#include <string>

namespace platform {

// Loads the table for `language` ("en", "de"; empty: the system's language,
// falling back to English). Call once on the main thread at start.
bool installTranslations(const std::string& language = {});

// The text for `key`; without one, `fallback` if given, else the key itself.
std::string localizedString(const std::string& key, const std::string& fallback = {});

} // namespace platform
