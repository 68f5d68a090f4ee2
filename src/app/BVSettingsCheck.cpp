/*
 * Compares stored settings with a table of rules and words the result as one alert. Each rule
 * pairs a test of the raw value with a function that asks BVSettings what is used in its place, so
 * the message names the value the readers really return. outOfRangeValues walks the table and
 * builds one entry for each stored value that fails, and launchAlert joins those entries to a
 * sentence about the settings file itself. Nothing is written to the store.
 */
#include "src/app/BVSettingsCheck.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// One stored key: whether a value can be used as it stands, and the value the
// bridge uses in its place (empty: the key's own output says what happens).
struct Rule {
    // A reference, not a copy: the key it binds to must outlive the static table, so a temporary
    // string must not be used here.
    const std::string& key;
    std::function<bool(const platform::DefaultsValue&)> usable;
    std::function<std::string(const platform::UserDefaults&)> usedInstead;
};

// %g gives up to six significant digits without trailing zeros, so 60.0 reads "60" and 0.1 reads
// "0.1".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The limits are captured by value, since the returned test lives on in the table after this call
// ends. With integer set, 3000.5 is refused although it lies within 1 to 65535.
auto inRange(double minimum, double maximum, bool integer) {
    return [=](const platform::DefaultsValue& value) {
        auto n = BVSettings::numberInRange(value, minimum, maximum);
        return n && (!integer || *n == std::floor(*n));
    };
}

auto oneOf(std::initializer_list<const char*> words) {
    // The words are copied into strings the test owns, because the array behind an
    // initializer_list is gone once the caller's expression ends.
    std::vector<std::string> choices(words.begin(), words.end());
    return [choices](const platform::DefaultsValue& value) {
        const auto* text = std::get_if<std::string>(&value);
        return text && std::find(choices.begin(), choices.end(), *text) != choices.end();
    };
}

// A stored value as it may be shown: printable characters kept, others
// escaped, and no more than a line of it.
std::string shown(const platform::DefaultsValue& value) {
    constexpr std::size_t kMaxShown = 60;
    const std::string text = platform::UserDefaults::stringFromValue(value);
    std::string out;
    // The limit counts bytes of the value, not of the output. An escaped byte takes four
    // characters, so a tab becomes \x09 and the result can be longer than 60.
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        // Without the cast, bytes above 0x7f could be negative, compare below 0x20 and be escaped;
        // as it is, UTF-8 text is kept.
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

const std::vector<Rule>& rules() {
    using D = const platform::UserDefaults&;
    // Built on the first call and shared afterwards. The store is passed to each function rather
    // than captured, so the table is tied to no particular store. The order of the rows is the
    // order in which values are named.
    static const std::vector<Rule> table = {
        {PrefKeyFlashXMLServerPort, inRange(1, 65535, true),
         [](D d) { return std::to_string(BVSettings::flashXMLServerPort(d)); }},
        {PrefKeyFPS, inRange(BVSettings::kMinFramesPerSecond, BVSettings::kMaxFramesPerSecond, false),
         [](D d) { return number(BVSettings::framesPerSecond(d)); }},
        {PrefKeyFramePacing, oneOf({"reports", "fixed"}),
         [](D d) { return BVSettings::framePacing(d) == BVSettings::FramePacing::reports ? "reports" : "fixed"; }},
        {PrefKeyKeepAliveInterval, inRange(BVSettings::kMinKeepAliveInterval, BVSettings::kMaxKeepAliveInterval, false),
         [](D d) { return number(BVSettings::keepAliveInterval(d)); }},
        {PrefKeyOSCMaxBundleSize,
         [](const platform::DefaultsValue& value) {
             auto n = BVSettings::numberInRange(value, 0, BVSettings::kMaxOSCMaxBundleSize);
             return n && *n == std::floor(*n) && BVSettings::isOSCMaxBundleSize(*n);  // 0, or 548 to 65507
         },
         [](D d) { return std::to_string(BVSettings::oscMaxBundleSize(d)); }},
        {PrefKeyOSCMulticastTTL, inRange(0, 255, true),
         [](D d) { return std::to_string(BVSettings::oscMulticastTTL(d)); }},
        // The OSC output refuses a target without a port with an alert of its own.
        {PrefKeyOSCTargetPort, inRange(1, 65535, true), [](D) { return std::string(); }},
        {PrefKeyOSCTimeTags, oneOf({"frame", "immediate"}),
         [](D d) { return BVSettings::oscTimeTags(d) == BVSettings::OSCTimeTags::frame ? "frame" : "immediate"; }},
        {PrefKeyPixelsForMotion, inRange(BVSettings::kMinPixelsForMotion, BVSettings::kMaxPixelsForMotion, false),
         [](D d) { return number(BVSettings::pixelsForMotion(d)); }},
        {PrefKeyTouchSource, oneOf({"auto", "evdev", "nextwindow"}),
         [](D d) {
             switch (BVSettings::touchSource(d)) {
             case BVSettings::TouchSource::evdev: return "evdev";
             case BVSettings::TouchSource::nextwindow: return "nextwindow";
             default: return "auto";
             }
         }},
        {PrefKeyWebSocketServerPort, inRange(0, 65535, true),
         [](D d) { return std::to_string(BVSettings::webSocketServerPort(d)); }},
        {PrefKeyTUIOTCPServerPort, inRange(0, 65535, true),
         [](D d) { return std::to_string(BVSettings::tuioTCPServerPort(d)); }},
    };
    return table;
}

} // namespace

std::vector<std::string> BVSettingsCheck::outOfRangeValues(const platform::UserDefaults& defaults) {
    std::vector<std::string> named;
    for (const Rule& rule : rules()) {
        // A key without a stored value is skipped, so registered defaults are not reported. This
        // test also has to come before the dereference below, which needs a value to be there.
        if (!defaults.hasStoredValue(rule.key) || defaults.hasOverride(rule.key)) continue;
        const platform::DefaultsValue value = *defaults.objectForKey(rule.key);
        if (rule.usable(value)) continue;
        const std::string entry = rule.key + "=" + shown(value);
        const std::string used = rule.usedInstead(defaults);
        // Without a replacement, as for the OSC port, the entry is just the key and its value.
        named.push_back(used.empty() ? entry : BVLocalizedFormat("SettingsValueUsedInstead", {entry, used}));
    }
    return named;
}

// The two checks are independent, and both texts can appear in one alert, separated by a space.
// When both are empty there is no alert.
std::optional<BVAlert> BVSettingsCheck::launchAlert(const platform::UserDefaults& defaults) {
    std::string text;
    const std::string problem = defaults.fileProblem();
    // Another answer from fileProblem adds no text. The choice below ends in "too large" for
    // whatever is left, so a new word added here needs a branch of its own there.
    if (problem == "directory" || problem == "unreadable" || problem == "malformed" || problem == "too large") {
        const std::string key = problem == "directory"    ? "SettingsFileIsDirectory"
                                : problem == "unreadable" ? "SettingsFileUnreadable"
                                : problem == "malformed"  ? "SettingsFileMalformed"
                                                          : "SettingsFileTooLarge";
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
