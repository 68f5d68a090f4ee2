#include "src/app/BVSettingsCheck.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettingCatalogue.h"

#include <map>

std::vector<std::string> BVSettingsCheck::outOfRangeValues(const platform::UserDefaults& defaults) {
    return outOfRangeValues(defaults, BVBuiltInSettingRules());
}

std::vector<std::string> BVSettingsCheck::outOfRangeValues(const platform::UserDefaults& defaults,
                                                           const BVSettingRules& rules) {
    std::map<std::string, std::string> named;   // by key: in key order, each once
    for (const BVSettingRule& rule : rules) {
        if (!rule.checkedAtLaunch || !defaults.hasStoredValue(rule.key) || defaults.hasOverride(rule.key)) continue;
        const platform::DefaultsValue value = *defaults.objectForKey(rule.key);
        if (!rule.check(value)) named[rule.key] = rule.key + "=" + platform::UserDefaults::stringFromValue(value);
    }
    std::vector<std::string> list;
    for (auto& [key, text] : named) list.push_back(std::move(text));
    return list;
}

std::optional<BVAlert> BVSettingsCheck::launchAlert(const platform::UserDefaults& defaults) {
    return launchAlert(defaults, BVBuiltInSettingRules());
}

std::optional<BVAlert> BVSettingsCheck::launchAlert(const platform::UserDefaults& defaults,
                                                    const BVSettingRules& rules) {
    std::string text;
    const std::string problem = defaults.fileProblem();
    if (problem == "directory" || problem == "unreadable" || problem == "malformed") {
        const std::string key = problem == "directory"    ? "SettingsFileIsDirectory"
                                : problem == "unreadable" ? "SettingsFileUnreadable"
                                                          : "SettingsFileMalformed";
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
