#include "src/app/BVSettingsCheck.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <cmath>

namespace {

struct Range {
    const std::string& key;
    double minimum;
    double maximum;
    bool integer;
};

} // namespace

std::vector<std::string> BVSettingsCheck::outOfRangeValues(const platform::UserDefaults& defaults) {
    const Range ranges[] = {
        {PrefKeyFlashXMLServerPort, 1, 65535, true},
        {PrefKeyFPS, BVSettings::kMinFramesPerSecond, BVSettings::kMaxFramesPerSecond, false},
        {PrefKeyOSCTargetPort, 1, 65535, true},
        {PrefKeyPixelsForMotion, BVSettings::kMinPixelsForMotion, BVSettings::kMaxPixelsForMotion, false},
    };
    std::vector<std::string> named;
    for (const Range& range : ranges) {
        if (!defaults.hasStoredValue(range.key) || defaults.hasOverride(range.key)) continue;
        const platform::DefaultsValue value = *defaults.objectForKey(range.key);
        auto number = BVSettings::numberInRange(value, range.minimum, range.maximum);
        if (!number || (range.integer && *number != std::floor(*number))) {
            named.push_back(range.key + "=" + platform::UserDefaults::stringFromValue(value));
        }
    }
    for (std::string& value : BVTouchScreenSettings::unreadableValues(defaults)) named.push_back(std::move(value));
    return named;
}

std::optional<BVAlert> BVSettingsCheck::launchAlert(const platform::UserDefaults& defaults) {
    std::string text;
    const std::string problem = defaults.fileProblem();
    if (problem == "directory" || problem == "unreadable" || problem == "malformed") {
        const std::string key = problem == "directory"    ? "SettingsFileIsDirectory"
                                : problem == "unreadable" ? "SettingsFileUnreadable"
                                                          : "SettingsFileMalformed";
        text = BVLocalizedFormat(key, {defaults.path()});
    }
    std::vector<std::string> values = outOfRangeValues(defaults);
    if (!values.empty()) {
        std::string list;
        for (const std::string& value : values) list += (list.empty() ? "" : ", ") + value;
        if (!text.empty()) text += " ";
        text += BVLocalizedFormat("SettingsValuesOutOfRange", {list});
    }
    if (text.empty()) return std::nullopt;
    return BVAlert{BVLocalized("SettingsUnusable"), text, {BVLocalized("Alright")}};
}
