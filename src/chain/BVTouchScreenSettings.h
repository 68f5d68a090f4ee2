#pragma once
// The settings of one touch screen, looked up in one place: each of the keys
// below answers from the device's own group ("TouchScreens/<identity>/<key>")
// where the store has it there, else from the common key (and its fallback).
// So a single screen uses the common keys, and with several each may have its
// own. A value that does not read (a hand-edited file) counts as not set.
//
// Any thread (the store is thread-safe); nothing here writes the store except
// the two writers, which the main thread calls.

#include "platform/UserDefaults.h"
#include "src/chain/BVTouchMapping.h"
#include "src/chain/BVTouchSurface.h"

#include <optional>
#include <string>
#include <vector>

struct BVTouchScreenConfig {
    std::string outputScreen;                        // empty: the system's hint, else the main screen
    std::optional<BVCalibrationMatrix> calibration;  // none: the system's hint, else no calibration
    int rotation = 0;
    BVTouchMirror mirror = BVTouchMirror::none;
    BVTouchArea area;
    bool grab = false;
};

class BVTouchScreenSettings {
public:
    explicit BVTouchScreenSettings(const platform::UserDefaults& defaults) : _defaults(defaults) {}

    BVTouchScreenConfig configFor(const std::string& identity) const;
    // The key a value of `identity` is stored under (the common key for an
    // empty identity). Characters that would split the group are replaced.
    static std::string keyFor(const std::string& identity, const std::string& key);
    // The six common keys, for observers.
    static const std::vector<std::string>& keys();
    // "key=value" of each stored common key whose value does not read (it
    // counts as not set), for the launch check.
    static std::vector<std::string> unreadableValues(const platform::UserDefaults& defaults);

    // The geometry of a device: its settings, then what the system says of it.
    static BVTouchMapping mappingFor(const BVTouchScreenConfig& config, const BVTouchSurface& surface);
    // The monitor named for a device: the setting, else the system's hint.
    static std::string outputScreenFor(const BVTouchScreenConfig& config, const BVTouchSurface& surface);

private:
    std::optional<platform::DefaultsValue> lookUp(const std::string& identity, const std::string& key) const;
    std::string text(const std::string& identity, const std::string& key) const;

    const platform::UserDefaults& _defaults;
};
