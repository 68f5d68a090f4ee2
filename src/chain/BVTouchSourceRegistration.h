#pragma once
// One kind of touch source the bridge can read, as BVBuiltInTouchSources()
// lists it for the application controller: a name, a factory and the class-level clean-up
// that termination runs after the source is gone (e.g. unloading a vendor
// library). At launch the setting "TouchSource" names the kind to make, or
// ("auto") the kinds are tried in registration order and the first one made
// that found a device is used; at termination every registration's clean-up runs.
//
// Threads: make and cleanUp run on the main thread.

#include "framework/OVError.h"
#include "platform/UserDefaults.h"
#include "src/app/BVSettingRule.h"
#include "src/chain/BVTouchInputSource.h"

#include <functional>
#include <string>

struct BVTouchSourceRegistration {
    std::string name;  // "nextwindow": one word, unique
    // Makes the source from the settings in the store given.
    std::function<BVTouchInputSourceRef(platform::UserDefaults&)> make;
    std::function<void()> cleanUp;
    // Optional, asked of a source just made: whether it found a device to
    // read, filling `error` with a failure the user must hear of (an alert).
    // Under "TouchSource" = "auto" a source that found none is invalidated and
    // the next kind is tried. Null: the source is taken as it is.
    std::function<bool(BVTouchInputSource& source, OVError* error)> foundDevice = nullptr;
    // Its settings (BVSettingCatalogue), and the localisation key of what it
    // reads, which --help says beside its name.
    BVSettingRules settings = {};
    std::string descriptionKey = {};
};
