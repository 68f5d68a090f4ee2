// AppDelegate's choice of touch source at launch. Main thread.
//
// "TouchSource" names the kind ("evdev", "nextwindow"); "auto" tries the
// registered kinds in order and keeps the first that found a device (a Linux
// touch screen), else the last one made (the NextWindow library, whose
// devices may come later). A kind that found a device it cannot read tells
// the user why in an alert (the node and the remedy) and is still used.

#include "src/app/AppDelegate.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettingCatalogue.h"
#include "src/app/BVSettings.h"

#include "platform/Log.h"

BVTouchInputSourceRef AppDelegate::makeTouchSource() const {
    const std::string choice = BVSettings::touchSource(_defaults, BVTouchSourceWords(_touchSources));
    const bool automatic = choice == "auto";
    BVTouchInputSourceRef fallback;
    std::string fallbackName;
    for (const BVTouchSourceRegistration& registration : _touchSources) {
        if (!registration.make || (!automatic && registration.name != choice)) continue;
        BVTouchInputSourceRef source = registration.make(_defaults);
        if (!source) continue;
        OVError error;
        const bool found = !registration.foundDevice || registration.foundDevice(*source, &error);
        if (!error.localizedDescription().empty()) {
            _presenter->runModalAlert(BVAlert{error.localizedDescription(), std::string(), {BVLocalized("Alright")}});
        }
        if (found || !automatic) {
            if (fallback) fallback->invalidate();
            platform::log(platform::LogLevel::Info, "touch source: " + registration.name);
            return source;
        }
        // Under "auto" a kind without a device yields to the next; the last
        // one made is kept should none find a device.
        if (fallback) fallback->invalidate();
        fallback = std::move(source);
        fallbackName = registration.name;
    }
    if (fallback) platform::log(platform::LogLevel::Info, "touch source: " + fallbackName + " (no device yet)");
    return fallback;
}
