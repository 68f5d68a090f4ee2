#pragma once
// Shared pieces of the output tests: touch frames fed through a real
// distribution center, and a distributor delegate that records what it hears.

#include "framework/blob/OVBlob.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/distribution/OVTrackingDataDistributor.h"
#include "platform/Screen.h"

#include <mutex>
#include <string>
#include <vector>

namespace output_test {

// A touch with a label that lives across frames, in screen pixels.
inline OVBlobRef touch(const OVBlobLabelRef& label, float x, float y, bool isUpdate) {
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(x, y));
    blob->setLabel(label);
    blob->setIsUpdate(isUpdate);
    return blob;
}

// Records every receiver the distributor reports, by kind, with the receiver
// ids; any thread.
class RecordingDelegate : public OVTrackingDataDistributorReceiverDidConnectDelegate,
                          public OVTrackingDataDistributorReceiverDidDisconnectDelegate,
                          public OVTrackingDataDistributorReceiverDidDieDelegate {
public:
    void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor*, const OVTrackingDataReceiverRef& r) override {
        record(_connected, r);
    }
    void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor*,
                                                      const OVTrackingDataReceiverRef& r) override {
        record(_disconnected, r);
    }
    void trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor*, const OVTrackingDataReceiverRef& r) override {
        record(_died, r);
    }

    std::vector<std::string> connected() const { return read(_connected); }
    std::vector<std::string> disconnected() const { return read(_disconnected); }
    std::vector<std::string> died() const { return read(_died); }

private:
    void record(std::vector<std::string>& list, const OVTrackingDataReceiverRef& receiver) {
        std::scoped_lock guard(_mutex);
        list.push_back(receiver ? receiver->receiverID() : std::string("<null>"));
    }
    std::vector<std::string> read(const std::vector<std::string>& list) const {
        std::scoped_lock guard(_mutex);
        return list;
    }

    mutable std::mutex _mutex;
    std::vector<std::string> _connected, _disconnected, _died;
};

// A fixed 1000 x 500 pixel screen while alive, so that positions are exact.
class ScopedScreen {
public:
    ScopedScreen() { platform::setMainScreenFrameOverride({0, 0, 1000, 500}); }
    ~ScopedScreen() { platform::clearMainScreenFrameOverride(); }
};

} // namespace output_test
