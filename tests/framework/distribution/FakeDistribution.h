/*
 * Lets a test observe a distributor from outside the thread that drives it. Each dictionary handed
 * over is appended to a list under a mutex and the condition variable is signalled, as it is for
 * each stop, so a test can block until a total is reached and then copy the list. The receiver
 * double counts quit requests and discards tracking data.
 */
#pragma once
// Test doubles for the distribution tests: a receiver that records what it is
// asked, and a distributor that records every dictionary it is handed.

#include "framework/distribution/OVTrackingDataDistributor.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace test_distribution {

class FakeReceiver : public OVTrackingDataReceiver {
public:
    // An empty id sets nothing, so the receiver keeps the base class's fresh state; any other id
    // also marks it connected.
    explicit FakeReceiver(std::string id = {}) {
        if (!id.empty()) {
            setReceiverID(id);
            setInfoDictionary({{kOrvaneTrackingReceiverInfoName, id}});
            setConnected(true);
        }
    }
    void receiverShouldQuit() override { ++quitRequests; }
    void consumeTrackingData(const std::any&) override {}
    int quitRequests = 0;
};

class RecordingDistributor : public OVTrackingDataDistributor {
public:
    bool startDistributorWithObject(const std::any&, OVError*) override { return true; }
    void stopDistributor() override {
        std::scoped_lock guard(_mutex);
        ++_stops;
        _changed.notify_all();
    }
    bool canAskReceiversToQuit() const override { return true; }
    void distributeTrackingDataDictionary(const OVTrackingDataRef& data) override {
        // Called before the mutex is taken, so a hook that blocks here does not keep frames(),
        // stops() or the wait methods from the lock.
        if (beforeRecording) beforeRecording();
        std::scoped_lock guard(_mutex);
        _frames.push_back(data);
        _changed.notify_all();
    }

    using OVTrackingDataDistributor::addReceiver;
    using OVTrackingDataDistributor::addReceiverIfAbsent;
    using OVTrackingDataDistributor::removeReceiver;
    using OVTrackingDataDistributor::removeReceiverIfPresent;
    using OVTrackingDataDistributor::forEachReceiver;

    // Waits (generous deadline) until `count` frames have arrived.
    bool waitForFrames(std::size_t count) {
        std::unique_lock guard(_mutex);
        // The predicate is tested before sleeping, so frames recorded earlier count towards the
        // total; false means the deadline passed first.
        return _changed.wait_for(guard, std::chrono::seconds(20), [&] { return _frames.size() >= count; });
    }
    bool waitForStops(int count) {
        std::unique_lock guard(_mutex);
        return _changed.wait_for(guard, std::chrono::seconds(20), [&] { return _stops >= count; });
    }
    std::vector<OVTrackingDataRef> frames() const {
        std::scoped_lock guard(_mutex);
        return _frames;
    }
    int stops() const {
        std::scoped_lock guard(_mutex);
        return _stops;
    }

    // Runs on the center's thread before a frame is recorded (may block).
    std::function<void()> beforeRecording;

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<OVTrackingDataRef> _frames;
    int _stops = 0;
};

} // namespace test_distribution
