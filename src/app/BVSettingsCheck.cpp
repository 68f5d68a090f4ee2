#include "src/app/BVSettingsCheck.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettingCatalogue.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <cstdio>
#include <map>

namespace {

// A stored value as it may be shown: printable characters kept, others
// escaped, and no more than a line of it.
std::string shown(const platform::DefaultsValue& value) {
    constexpr std::size_t kMaxShown = 60;
    const std::string text = platform::UserDefaults::stringFromValue(value);
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kMaxShown) out += "...";
    return out;
}

// What the bridge uses in place of an unusable stored value: the rule's own
// answer where it has one, else the registered fallback (empty: the part
// that uses the key says what happens).
std::string usedInstead(const BVSettingRule& rule, const platform::UserDefaults& defaults) {
    if (rule.usedInstead) return rule.usedInstead(defaults);
    const auto fallback = defaults.registeredDefault(rule.key);
    if (!fallback || !rule.check(*fallback)) return std::string();
    return shown(*fallback);
}

} // namespace

std::vector<std::string> BVSettingsCheck::outOfRangeValues(const platform::UserDefaults& defaults) {
    return outOfRangeValues(defaults, BVBuiltInSettingRules());
}

std::vector<std::string> BVSettingsCheck::outOfRangeValues(const platform::UserDefaults& defaults,
                                                           const BVSettingRules& rules) {
    std::map<std::string, std::string> named;   // by key: in key order, each once
    for (const BVSettingRule& rule : rules) {
        if (!rule.checkedAtLaunch || !defaults.hasStoredValue(rule.key) || defaults.hasOverride(rule.key)) continue;
        const platform::DefaultsValue value = *defaults.objectForKey(rule.key);
        if (rule.check(value)) continue;
        const std::string entry = rule.key + "=" + shown(value);
        const std::string used = usedInstead(rule, defaults);
        named[rule.key] = used.empty() ? entry : BVLocalizedFormat("SettingsValueUsedInstead", {entry, used});
    }
    std::vector<std::string> list;
    for (auto& [key, text] : named) list.push_back(std::move(text));
    // Each touch screen's own settings and the common ones of the mapping.
    for (std::string& value : BVTouchScreenSettings::unreadableValues(defaults)) list.push_back(std::move(value));
    return list;
}

std::optional<BVAlert> BVSettingsCheck::launchAlert(const platform::UserDefaults& defaults) {
    return launchAlert(defaults, BVBuiltInSettingRules());
}

std::optional<BVAlert> BVSettingsCheck::launchAlert(const platform::UserDefaults& defaults,
                                                    const BVSettingRules& rules) {
    std::string text;
    const std::string problem = defaults.fileProblem();
    if (problem == "directory" || problem == "unreadable" || problem == "malformed" || problem == "too large") {
        const std::string key = problem == "directory"    ? "SettingsFileIsDirectory"
                                : problem == "unreadable" ? "SettingsFileUnreadable"
                                : problem == "malformed"  ? "SettingsFileMalformed"
                                                          : "SettingsFileTooLarge";
        text = BVLocalizedFormat(key, {defaults.path()});
    }
    std::vector<std::string> values = outOfRangeValues(defaults, rules);
    if (!values.empty()) {
        std::string list;
        for (const std::string& value : values) list += (list.empty() ? "" : ", ") + value;
        if (!text.empty()) text += " ";
        text += BVLocalizedFormat("SettingsValuesOutOfRange", {list});
    }
    if (text.empty()) return std::nullopt;
    return BVAlert{BVLocalized("SettingsUnusable"), text, {BVLocalized("Alright")}};
}
