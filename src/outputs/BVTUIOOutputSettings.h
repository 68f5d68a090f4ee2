#pragma once
// The settings every TUIO output follows besides the motion threshold:
// "KeepAliveInterval" for every output, "OSCTimeTags" for the outputs that
// send OSC bundles (UDP, WebSocket). Each binding sets the value now and again
// after every change, on the thread that made it; a value that is not usable
// gives the fallback (BVSettings). The bindings hold the distributor weakly.

#include "platform/UserDefaults.h"

#include <functional>
#include <memory>

class OVTUIOTrackingDataDistributor;

platform::ObservationRef BVBindKeepAliveInterval(platform::UserDefaults& defaults,
                                                 const std::shared_ptr<OVTUIOTrackingDataDistributor>& distributor);

// `Distributor` has setImmediateTimeTags(bool) (the OSC and WebSocket ones).
template <typename Distributor>
platform::ObservationRef BVBindOSCTimeTags(platform::UserDefaults& defaults,
                                           const std::shared_ptr<Distributor>& distributor);

// Implementation.
bool BVOSCTimeTagsAreImmediate(const platform::UserDefaults& defaults);
platform::ObservationRef BVObserveOSCTimeTags(platform::UserDefaults& defaults, std::function<void(bool)> setImmediate);

template <typename Distributor>
platform::ObservationRef BVBindOSCTimeTags(platform::UserDefaults& defaults,
                                           const std::shared_ptr<Distributor>& distributor) {
    std::weak_ptr<Distributor> target = distributor;
    return BVObserveOSCTimeTags(defaults, [target](bool immediate) {
        if (auto strong = target.lock()) strong->setImmediateTimeTags(immediate);
    });
}
