/*
 * Reads the settings of a touch screen from the store and merges them with what the system reports
 * about the device. configFor gets its values through lookUp, mostly by way of text, and parses
 * them into a config. mappingFor and outputScreenFor then take that config with a surface, and a
 * setting wins over the system's hint in both. The object keeps only a reference to the store,
 * which must outlive it.
 */
#include "src/chain/BVTouchScreenSettings.h"

#include "src/app/BVPreferenceKeys.h"

#include <algorithm>

std::string BVTouchScreenSettings::keyFor(const std::string& identity, const std::string& key) {
    if (identity.empty()) return key;
    std::string group = identity;
    // An identity "a/b\c" becomes "a_b_c", so it stays one level of the key path.
    std::replace_if(group.begin(), group.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return "TouchScreens/" + group + "/" + key;
}

const std::vector<std::string>& BVTouchScreenSettings::keys() {
    static const std::vector<std::string> all{PrefKeyOutputScreen, PrefKeyTouchRotation, PrefKeyTouchMirror,
                                              PrefKeyTouchCalibration, PrefKeyTouchArea, PrefKeyGrabTouchScreen};
    return all;
}

std::vector<std::string> BVTouchScreenSettings::unreadableValues(const platform::UserDefaults& defaults) {
    struct Rule {
        const std::string& key;
        bool (*reads)(const std::string&);
    };
    // Output screen and grab have no rule here. An empty calibration or area passes as readable,
    // while an empty rotation or mirror is left to its parser.
    static const Rule rules[] = {
        {PrefKeyTouchRotation, [](const std::string& t) { return BVTouchMapping::parseRotation(t).has_value(); }},
        {PrefKeyTouchMirror, [](const std::string& t) { return BVTouchMapping::parseMirror(t).has_value(); }},
        {PrefKeyTouchCalibration, [](const std::string& t) { return t.empty() || BVTouchMapping::parseCalibration(t).has_value(); }},
        {PrefKeyTouchArea, [](const std::string& t) { return t.empty() || BVTouchMapping::parseArea(t).has_value(); }},
    };
    std::vector<std::string> named;
    for (const Rule& rule : rules) {
        if (!defaults.hasStoredValue(rule.key) || defaults.hasOverride(rule.key)) continue;
        const std::string text = defaults.stringForKey(rule.key);
        if (!rule.reads(text)) named.push_back(rule.key + "=" + text);
    }
    return named;
}

std::optional<platform::DefaultsValue> BVTouchScreenSettings::lookUp(const std::string& identity,
                                                                     const std::string& key) const {
    // With an empty identity keyFor would return the common key itself, so only the common lookup
    // below is needed.
    if (!identity.empty()) {
        const std::string own = keyFor(identity, key);
        if (_defaults.hasStoredValue(own)) return _defaults.objectForKey(own);
    }
    return _defaults.objectForKey(key);
}

std::string BVTouchScreenSettings::text(const std::string& identity, const std::string& key) const {
    auto value = lookUp(identity, key);
    // A missing value and a stored empty one look the same to the callers.
    return value ? platform::UserDefaults::stringFromValue(*value) : std::string();
}

BVTouchScreenConfig BVTouchScreenSettings::configFor(const std::string& identity) const {
    BVTouchScreenConfig config;
    config.outputScreen = text(identity, PrefKeyOutputScreen);
    // Stays without a value when the text does not parse, so that mappingFor can still tell it
    // from a set matrix and use the system's.
    config.calibration = BVTouchMapping::parseCalibration(text(identity, PrefKeyTouchCalibration));
    config.rotation = BVTouchMapping::parseRotation(text(identity, PrefKeyTouchRotation)).value_or(0);
    config.mirror = BVTouchMapping::parseMirror(text(identity, PrefKeyTouchMirror)).value_or(BVTouchMirror::none);
    config.area = BVTouchMapping::parseArea(text(identity, PrefKeyTouchArea)).value_or(BVTouchArea{});
    // The value may be held as a bool, a text or a number: true, "true" and 2 all turn grabbing
    // on, 0 leaves it off. With no value the default false stays.
    if (auto grab = lookUp(identity, PrefKeyGrabTouchScreen)) {
        if (const bool* flag = std::get_if<bool>(&*grab)) config.grab = *flag;
        else config.grab = platform::UserDefaults::stringFromValue(*grab) == "true" ||
                           platform::UserDefaults::numberFromValue(*grab).value_or(0) != 0;
    }
    return config;
}

BVTouchMapping BVTouchScreenSettings::mappingFor(const BVTouchScreenConfig& config, const BVTouchSurface& surface) {
    BVTouchMapping mapping;
    // The setting comes first, then the system's matrix, and the identity matrix if both are
    // absent.
    mapping.calibration = config.calibration.value_or(surface.systemCalibration.value_or(kBVIdentityCalibration));
    mapping.rotation = config.rotation;
    mapping.mirror = config.mirror;
    mapping.area = config.area;
    return mapping;
}

std::string BVTouchScreenSettings::outputScreenFor(const BVTouchScreenConfig& config, const BVTouchSurface& surface) {
    return config.outputScreen.empty() ? surface.systemOutputName : config.outputScreen;
}
