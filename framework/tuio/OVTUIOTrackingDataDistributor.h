#pragma once
// What both TUIO outputs share: every tracking-data dictionary moves onto a
// distribution thread of this distributor's own, which filters motion,
// numbers the frames and hands each frame to the subclass's transport.
//
// Motion filter: a continuing touch is reported again (is "moved") once it is
// at least motionThreshold pixels from where it was last reported; new touches
// and touches without a stored position are always reported. Frame numbers
// count from 0 in every run, one per processed dictionary, wrapping at 2^32.
// Dictionaries that wait while a frame is being sent are merged when the
// thread comes back for more (OVMergeTrackingDataRuns: one frame, or one more
// per touch end among them), so the queue holds only what arrives during one
// frame's sending, whatever the load.
//
// Threads and locks:
// - start, stop and distributeTrackingDataDictionary() run under lock() (the
//   distributor's own recursive lock; the center already holds it around its
//   calls); start/stop come from the main thread or a worker thread.
// - The distribution thread does all the work and calls the transport. The
//   position map of a run is used by that run's thread only.
// - motionThreshold is atomic: set from any thread, read once per frame.
// - stopDistributor() does not wait: the run's thread ends by itself at its
//   next dequeue (a frame in progress finishes). A later start begins a new
//   run on a new thread, so for a moment two runs may call the transport at
//   once; transports must allow that.
// - The destructor stops and joins every thread of every run. Because the
//   transport is a subclass operation, every subclass's destructor must call
//   stopDistributorAndWait() first, before its own members go away.

#include "framework/distribution/OVThreadMessagingQueue.h"
#include "framework/distribution/OVTrackingDataDistributor.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class OVTUIOTrackingDataDistributor : public OVTrackingDataDistributor {
public:
    static constexpr float kDefaultMotionThreshold = 5.0f;

    OVTUIOTrackingDataDistributor() = default;
    ~OVTUIOTrackingDataDistributor() override;

    float motionThreshold() const { return _motionThreshold.load(std::memory_order_relaxed); }
    void setMotionThreshold(float pixels) { _motionThreshold.store(pixels, std::memory_order_relaxed); }

    // Starts a run unless one is running; always answers true. `object` is
    // ignored here: subclasses do their own set-up first, then call this.
    bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) override;
    // Ends the run without waiting for its thread; harmless when stopped.
    void stopDistributor() override;
    // Queues the dictionary if this distributor has a receiver and is
    // running; otherwise drops it (no position changes, no frame number used).
    void distributeTrackingDataDictionary(const OVTrackingDataRef& data) override;
    bool isRunning() const;

protected:
    // The transport. Distribution thread, once per frame: `living` holds every
    // touch alive in this frame (the TUIO alive set), `moved` the touches whose
    // state is to be sent (a subset of living), `frameNumber` the TUIO frame
    // sequence number. The blobs are shared and read-only.
    virtual void distributeTUIODataWithLivingTouches(const OVBlobArray& living, const OVBlobArray& moved,
                                                     std::uint32_t frameNumber) = 0;

    // stopDistributor(), then waits for the threads of every run to end.
    // Not from the distribution thread itself.
    void stopDistributorAndWait();

    // The system name of the distribution thread ("osc-out", "xml-out"; at
    // most 15 bytes).
    virtual std::string distributionThreadName() const { return "tuio-out"; }

private:
    using Queue = OVThreadMessagingQueue<OVTrackingDataRef>;
    struct Position {
        float x, y;
    };
    // Last reported center by label number (labels compare by number alone).
    using PositionMap = std::unordered_map<std::int32_t, Position>;

    void runDistributionThread(const std::shared_ptr<Queue>& queue, const std::shared_ptr<PositionMap>& positions);
    void distributeFrame(const OVTrackingData& data, PositionMap& positions, std::uint32_t frameNumber);
    void joinStoppedThreads(bool onlyFinished);

    std::atomic<float> _motionThreshold{kDefaultMotionThreshold};
    // Guarded by lock(): the current run, all three present exactly while running.
    platform::ThreadRef _thread;
    std::shared_ptr<Queue> _queue;
    std::shared_ptr<PositionMap> _blobPositions;
    // Threads of stopped runs, joined when they are found finished at the
    // next start, and all of them by the destructor. Guarded by lock().
    std::vector<platform::ThreadRef> _stoppedThreads;
};
