#pragma once
// A distributor for chain tests that keeps, for every frame the center hands
// it, its TUIO source and the label numbers of its new, updated and ended
// touches. Any thread.

#include "framework/distribution/OVTrackingDataDistributor.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace bridge_test {

struct LabelFrame {
    std::uint32_t source = 0;
    std::set<int> started, updated, ended;
};

class LabelFrameRecorder : public OVTrackingDataDistributor {
public:
    bool startDistributorWithObject(const std::any&, OVError*) override { return true; }
    void stopDistributor() override {}
    bool canAskReceiversToQuit() const override { return false; }
    void distributeTrackingDataDictionary(const OVTrackingDataRef& data) override {
        auto numbers = [&](OVTrackingDataKey key) {
            std::set<int> result;
            for (const auto& blob : OVTrackingDataBlobs(*data, key)) result.insert(blob->label()->intLabel());
            return result;
        };
        std::scoped_lock guard(_mutex);
        _frames.push_back({data->source, numbers(kOrvaneTrackingDistributorDataNewTouchesKey),
                           numbers(kOrvaneTrackingDistributorDataUpdatedTouchesKey),
                           numbers(kOrvaneTrackingDistributorDataEndedTouchesKey)});
    }
    std::vector<LabelFrame> frames() const {
        std::scoped_lock guard(_mutex);
        return _frames;
    }

private:
    mutable std::mutex _mutex;
    std::vector<LabelFrame> _frames;
};

} // namespace bridge_test
