#pragma once
// Frames of moving touches fed into a real distribution center at 1000 per
// second by a thread of its own, as the polling loop would.

#include "tests/framework/osc/OutputTestSupport.h"

#include <atomic>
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

} // namespace output_test
