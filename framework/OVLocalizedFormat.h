#pragma once
// Filling the localised format texts of the outputs. A text from the
// localisation tables may use printf-style placeholders (%@ for a string, %d,
// %u or %hu for a number), taken in order, or positional ones (%1, %2, ...);
// %% is a literal percent sign. Any thread.

#include "platform/Localization.h"

#include <string>
#include <vector>

// Fills `format` with `args` (already turned into text).
std::string OVFillLocalizedFormat(const std::string& format, const std::vector<std::string>& args);

// The localised text for `key` (`fallback` when the tables have none), filled
// with `args`.
inline std::string OVLocalizedFormat(const std::string& key, const std::string& fallback,
                                     const std::vector<std::string>& args) {
    return OVFillLocalizedFormat(platform::localizedString(key, fallback), args);
}
