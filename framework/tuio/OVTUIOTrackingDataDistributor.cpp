#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include "framework/distribution/OVTrackingDataMerge.h"

#include "platform/Localization.h"
#include "platform/Log.h"

#include <cmath>
#include <mutex>

OVTUIOTrackingDataDistributor::~OVTUIOTrackingDataDistributor() { stopDistributorAndWait(); }

bool OVTUIOTrackingDataDistributor::isRunning() const {
    std::scoped_lock guard(const_cast<OVTUIOTrackingDataDistributor*>(this)->lock());
    return _thread != nullptr;
}

bool OVTUIOTrackingDataDistributor::startDistributorWithObject(const std::any&, OVError* error) {
    std::scoped_lock guard(lock());
    if (_thread || _queue || _blobPositions) return true;
    joinStoppedThreads(true);
    auto queue = std::make_shared<Queue>();
    auto positions = std::make_shared<PositionMap>();
    // The thread keeps its own references to the queue and position map of
    // its run, so that a stop while a frame is in progress leaves them alive.
    _thread = std::make_shared<platform::Thread>(
        [this, queue, positions] { runDistributionThread(queue, positions); }, distributionThreadName());
    if (!_thread->start()) {
        // The system refused a thread (a task limit): the output stays stopped
        // and says so; nothing else is affected.
        _thread.reset();
        platform::logf("The output's distribution thread \"%s\" could not be started\n",
                       distributionThreadName().c_str());
        OVSetError(error, OVError::make(kOVErrorDomain, OVErrorCouldNotStartThread,
                                        platform::localizedString("OVThreadCouldNotStartDescription",
                                                                  "The system refused to start another thread.")));
        return false;
    }
    _queue = std::move(queue);
    _blobPositions = std::move(positions);
    return true;
}

void OVTUIOTrackingDataDistributor::stopDistributor() {
    std::scoped_lock guard(lock());
    if (!_thread) return;
    _thread->cancel();
    // Wakes a thread waiting in dequeue; it sees the cancellation and ends
    // without processing this or anything still queued.
    _queue->enqueue(std::make_shared<const OVTrackingData>());
    _stoppedThreads.push_back(std::move(_thread));
    _thread.reset();
    _queue.reset();
    _blobPositions.reset();
}

void OVTUIOTrackingDataDistributor::stopDistributorAndWait() {
    std::vector<platform::ThreadRef> threads;
    {
        std::scoped_lock guard(lock());
        stopDistributor();
        threads.swap(_stoppedThreads);
    }
    // Joined outside the lock: a frame in progress may still take it (through
    // a transport that reaches back into this distributor).
    for (const platform::ThreadRef& thread : threads) thread->join();
}

void OVTUIOTrackingDataDistributor::joinStoppedThreads(bool onlyFinished) {
    std::erase_if(_stoppedThreads, [onlyFinished](const platform::ThreadRef& thread) {
        if (onlyFinished && thread->isRunning()) return false;
        thread->join();
        return true;
    });
}

void OVTUIOTrackingDataDistributor::distributeTrackingDataDictionary(const OVTrackingDataRef& data) {
    std::scoped_lock guard(lock());
    if (!data || !_queue || receiverCount() == 0) return;
    _queue->enqueue(data);
}

void OVTUIOTrackingDataDistributor::runDistributionThread(const std::shared_ptr<Queue>& queue,
                                                          const std::shared_ptr<PositionMap>& positions) {
    std::uint32_t frameNumber = 0;
    for (;;) {
        // Everything waiting is merged (one frame per run up to a touch end),
        // so a transport that falls behind never lets the queue grow, and no
        // touch end nor a touch's last values before it are lost.
        const std::vector<OVTrackingDataRef> waiting = queue->dequeueAll();
        if (platform::Thread::currentIsCancelled()) return;
        for (const OVTrackingDataRef& data : OVMergeTrackingDataRuns(waiting)) {
            if (platform::Thread::currentIsCancelled()) return;
            distributeFrame(*data, *positions, frameNumber);
            ++frameNumber;   // wraps to 0 after 4294967295
        }
    }
}

void OVTUIOTrackingDataDistributor::distributeFrame(const OVTrackingData& data, PositionMap& positions,
                                                    std::uint32_t frameNumber) {
    const OVBlobArray& newTouches = data.newTouches;
    const OVBlobArray& updatedTouches = data.updatedTouches;
    const OVBlobArray& endedTouches = data.endedTouches;

    OVBlobArray living;
    living.reserve(newTouches.size() + updatedTouches.size());
    living.insert(living.end(), newTouches.begin(), newTouches.end());
    living.insert(living.end(), updatedTouches.begin(), updatedTouches.end());

    // Ended labels go first, so that a label that ends and starts again in
    // the same frame keeps its new position.
    for (const OVBlobRef& blob : endedTouches) positions.erase(blob->label()->intLabel());

    OVBlobArray moved;
    moved.reserve(living.size());
    moved.insert(moved.end(), newTouches.begin(), newTouches.end());
    for (const OVBlobRef& blob : newTouches)
        positions[blob->label()->intLabel()] = Position{blob->center()->x(), blob->center()->y()};

    const float threshold = motionThreshold();
    for (const OVBlobRef& blob : updatedTouches) {
        const OVBlobPoint& center = *blob->center();
        auto stored = positions.find(blob->label()->intLabel());
        if (stored != positions.end()) {
            OVBlobPoint last(stored->second.x, stored->second.y);
            if (center.distanceFromBlobPoint(last) < threshold) continue;   // living, not moved
            stored->second = Position{center.x(), center.y()};
        } else {
            positions.emplace(blob->label()->intLabel(), Position{center.x(), center.y()});
        }
        moved.push_back(blob);
    }
    distributeTUIODataWithLivingTouches(living, moved, frameNumber);
}
