/*
 * Connects stored settings to running TUIO outputs. Both bindings apply the current value before
 * they register an observer, and on a change they read the setting again through BVSettings
 * instead of using the value passed to the observer. They keep a plain pointer to the store, so it
 * must outlive them.
 */
#include "src/outputs/BVTUIOOutputSettings.h"

#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"

platform::ObservationRef BVBindKeepAliveInterval(platform::UserDefaults& defaults,
                                                 const std::shared_ptr<OVTUIOTrackingDataDistributor>& distributor) {
    std::weak_ptr<OVTUIOTrackingDataDistributor> target = distributor;
    platform::UserDefaults* store = &defaults;
    // Holds the distributor only for the length of one call; once it is gone, a change does
    // nothing.
    auto apply = [target, store] {
        if (auto strong = target.lock()) strong->setKeepAliveInterval(BVSettings::keepAliveInterval(*store));
    };
    apply();   // also when nothing is stored or registered: the built-in value
    return defaults.observe(PrefKeyKeepAliveInterval, [apply](const std::string&, const platform::DefaultsValue&) {
        apply();
    });
}

bool BVOSCTimeTagsAreImmediate(const platform::UserDefaults& defaults) {
    return BVSettings::oscTimeTags(defaults) == BVSettings::OSCTimeTags::immediate;
}

platform::ObservationRef BVObserveOSCTimeTags(platform::UserDefaults& defaults, std::function<void(bool)> setImmediate) {
    platform::UserDefaults* store = &defaults;
    // Has to come before the observer is made, because setImmediate is moved into it there.
    setImmediate(BVOSCTimeTagsAreImmediate(defaults));
    return defaults.observe(PrefKeyOSCTimeTags,
                            [setImmediate = std::move(setImmediate), store](const std::string&,
                                                                            const platform::DefaultsValue&) {
                                setImmediate(BVOSCTimeTagsAreImmediate(*store));
                            });
}
