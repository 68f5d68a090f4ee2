#pragma once
// Frames of moving touches fed into a real distribution center at 1000 per
// second by a thread of its own, as the polling loop would.

#include "tests/framework/osc/OutputTestSupport.h"

#include "tests/support/MainLoopSpin.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace output_test {

// Feeds frames of `touches` moving touches into the center at 1000 per second
// from a thread of its own until stopped or `limit` frames are fed.
class FrameProducer {
public:
    FrameProducer(OVTrackingDataDistributionCenter& center, int touches, int limit) {
        for (int i = 0; i < touches; ++i) _labels.push_back(OVBlobLabel::labelWithInteger(i + 1));
        _thread = std::thread([this, &center, limit] {
            auto due = std::chrono::steady_clock::now();
            for (int frame = 0; frame < limit && !_stop; ++frame) {
                OVBlobArray active;
                for (size_t i = 0; i < _labels.size(); ++i)
                    active.push_back(touch(_labels[i], 4.0f * static_cast<float>(frame % 200), 10.0f * static_cast<float>(i), frame > 0));
                {
                    std::scoped_lock guard(center.lock());
                    center.distributeTrackingDataForActiveBlobs(active, {});
                }
                _fed = frame + 1;
                due += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(due);
            }
            _done = true;
        });
    }
    ~FrameProducer() { stop(); }
    void stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    int fed() const { return _fed; }
    bool done() const { return _done; }

private:
    std::vector<OVBlobLabelRef> _labels;
    std::atomic<bool> _stop{false}, _done{false};
    std::atomic<int> _fed{0};
    std::thread _thread;
};

// Feeds `count` frames of `touches` moving touches from the calling thread,
// each only once `arrived(n)` holds for the n frames fed so far (frames that
// wait together in an output are merged into one, so a test that counts
// frames feeds them one at a time).
inline bool feedOneAtATime(OVTrackingDataDistributionCenter& center, int touches, int count,
                           const std::function<bool(std::size_t)>& arrived) {
    std::vector<OVBlobLabelRef> labels;
    for (int i = 0; i < touches; ++i) labels.push_back(OVBlobLabel::labelWithInteger(i + 1));
    for (int frame = 0; frame < count; ++frame) {
        OVBlobArray active;
        for (size_t i = 0; i < labels.size(); ++i)
            active.push_back(touch(labels[i], 4.0f * static_cast<float>(frame), 10.0f * static_cast<float>(i), frame > 0));
        {
            std::scoped_lock guard(center.lock());
            center.distributeTrackingDataForActiveBlobs(active, {});
        }
        const auto fed = static_cast<std::size_t>(frame) + 1;
        if (!testing_support::spinUntil([&] { return arrived(fed); })) return false;
    }
    return true;
}

} // namespace output_test
