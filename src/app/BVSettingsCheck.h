#pragma once
// What the bridge says once at launch about settings it cannot use: a
// settings file that exists but gave nothing (unreadable, a directory, a
// malformed file, one too large to be settings), and every stored value of a
// key the bridge checks (numbers outside their range, ports that are not
// ports, words that are not one of the choices), each with the value used
// instead. Values overridden on the command line are not named.
// Any thread (reads the store only).

#include "src/app/BVAlertPresenter.h"
#include "src/app/BVSettingRule.h"

#include "platform/UserDefaults.h"

#include <optional>
#include <string>
#include <vector>

class BVSettingsCheck {
public:
    // "key=value (used is used)" of every stored value that falls back, in
    // key order, each rule checked at launch (of the built-in parts, or
    // `rules`); the value is shown with control characters escaped.
    static std::vector<std::string> outOfRangeValues(const platform::UserDefaults& defaults);
    static std::vector<std::string> outOfRangeValues(const platform::UserDefaults& defaults, const BVSettingRules& rules);
    // The alert to show, or no value when every setting is usable.
    static std::optional<BVAlert> launchAlert(const platform::UserDefaults& defaults);
    static std::optional<BVAlert> launchAlert(const platform::UserDefaults& defaults, const BVSettingRules& rules);
};
