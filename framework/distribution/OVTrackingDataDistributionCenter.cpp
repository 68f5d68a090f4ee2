/*
 * Sorts each frame into new, updated and ended touches and passes the result to the distributors.
 * The queued route through _distributionLoop() and the direct route on the caller's thread meet in
 * pooledTrackingData() and distribute(). endThread() serves both invalidate() and the destructor;
 * by moving the thread out of _thread it also makes isValid() false, so both change in one step
 * under _threadLock.
 */
#include "framework/distribution/OVTrackingDataDistributionCenter.h"

#include "platform/Log.h"

#include <algorithm>
#include <mutex>

OVTrackingDataDistributionCenter::OVTrackingDataDistributionCenter() {
    _thread = std::make_unique<platform::Thread>([this] { _distributionLoop(); }, "center");
    if (!_thread->start()) platform::logf("The distribution center's thread could not be started: no frame will go out\n");
}

OVTrackingDataDistributionCenter::~OVTrackingDataDistributionCenter() {
    endThread();
    std::unique_ptr<platform::Thread> thread;
    {
        std::scoped_lock guard(_threadLock);
        thread = std::move(_retiredThread);
    }
    // The loop uses this object's queue, pool and distributors, so they must outlive it. The join
    // happens outside _threadLock, which is thus not held while a last frame finishes.
    if (thread) thread->join();
}

void OVTrackingDataDistributionCenter::distributeTrackingDataForActiveBlobs(const OVBlobArray& activeBlobs,
                                                                           const OVBlobArray& inactiveBlobs,
                                                                           std::uint32_t source) {
    if (_sortsOnCallersThread) {
        // The caller's thread carries no cancellation mark of the center's, so this route asks for
        // validity instead.
        distribute(pooledTrackingData(activeBlobs, inactiveBlobs, source), /*unlessInvalidated=*/true);
        return;
    }
    // The Frame holds its own copies of both arrays, so the caller may change its arrays as soon
    // as this returns.
    _blobQueue.enqueue(Frame{activeBlobs, inactiveBlobs, source});
}

void OVTrackingDataDistributionCenter::addDistributor(const OVTrackingDataDistributorRef& distributor) {
    if (!distributor) return;
    std::scoped_lock guard(_distributorsLock);
    if (std::find(_distributors.begin(), _distributors.end(), distributor) == _distributors.end()) {
        _distributors.push_back(distributor);
    }
}

void OVTrackingDataDistributionCenter::stopAllDistributors() {
    std::scoped_lock guard(_distributorsLock);
    for (const auto& distributor : _distributors) {
        std::scoped_lock distributorGuard(distributor->lock());
        distributor->stopDistributor();
    }
}

// On a second call endThread() finds no thread and returns, but the distributors are asked to stop
// again.
void OVTrackingDataDistributionCenter::invalidate() {
    endThread();
    stopAllDistributors();
}

bool OVTrackingDataDistributionCenter::isValid() const {
    std::scoped_lock guard(_threadLock);
    return _thread != nullptr;
}

std::vector<OVTrackingDataDistributorRef> OVTrackingDataDistributionCenter::distributors() const {
    std::scoped_lock guard(_distributorsLock);
    return _distributors;
}

// Allocates a new object outside the frame pool and leaves its source at 0.
OVTrackingDataRef OVTrackingDataDistributionCenter::makeTrackingData(const OVBlobArray& activeBlobs,
                                                                     const OVBlobArray& inactiveBlobs) {
    auto data = std::make_shared<OVTrackingData>();
    fillTrackingData(*data, activeBlobs, inactiveBlobs);
    return data;
}

void OVTrackingDataDistributionCenter::fillTrackingData(OVTrackingData& data, const OVBlobArray& activeBlobs,
                                                        const OVBlobArray& inactiveBlobs) {
    // This replaces what the ended list held, while the other two are only appended to: they must
    // come in empty, or blobs of an earlier frame would stay. Active blobs A (update), B (new) and
    // C (update) give updated A, C and new B.
    data.endedTouches.assign(inactiveBlobs.begin(), inactiveBlobs.end());
    for (const auto& blob : activeBlobs) {
        if (!blob) continue;
        (blob->isUpdate() ? data.updatedTouches : data.newTouches).push_back(blob);
    }
}

OVTrackingDataRef OVTrackingDataDistributionCenter::pooledTrackingData(const OVBlobArray& activeBlobs,
                                                                       const OVBlobArray& inactiveBlobs,
                                                                       std::uint32_t source) {
    std::shared_ptr<OVTrackingData> data = _framePool.frame();
    fillTrackingData(*data, activeBlobs, inactiveBlobs);
    // Written for every frame, source 0 included, so the value never depends on what the pool's
    // object held before.
    data->source = source;
    return data;
}

// The center's thread. The cancellation mark is checked after every dequeue,
// so the element that woke a cancelled thread, and all behind it, are dropped.
void OVTrackingDataDistributionCenter::_distributionLoop() {
    for (;;) {
        Message message = _blobQueue.dequeue();
        if (platform::Thread::currentIsCancelled()) return;
        // Guards the dereferences below. endThread() cancels before it enqueues the empty message,
        // so the check above normally ends the loop first.
        if (!message) continue;
        distribute(pooledTrackingData(message->activeBlobs, message->inactiveBlobs, message->source));
    }
}

// `unlessInvalidated`: validity is read under the distributor-set lock, which
// invalidate()'s stop takes after it has ended validity, so a frame either
// reaches every distributor before the stop or none at all.
void OVTrackingDataDistributionCenter::distribute(const OVTrackingDataRef& data, bool unlessInvalidated) {
    std::scoped_lock guard(_distributorsLock);
    if (unlessInvalidated && !isValid()) return;
    for (const auto& distributor : _distributors) {
        std::scoped_lock distributorGuard(distributor->lock());
        // Runs with the distributor-set lock held as well, so a call that takes long delays the
        // later distributors, addDistributor() and any stop.
        distributor->distributeTrackingDataDictionary(data);
    }
}

// Marks the thread cancelled, wakes it with an empty message and moves it to
// the retired slot, where only the destructor touches it again.
void OVTrackingDataDistributionCenter::endThread() {
    std::scoped_lock guard(_threadLock);
    // When the destructor follows invalidate(), the thread already waits in the retired slot to be
    // joined and must not be overwritten.
    if (!_thread) return;
    // Cancelled before the wake-up is queued: in the other order the loop could take the empty
    // message, see no cancellation and block in dequeue() again, and the destructor's join would
    // never return.
    _thread->cancel();
    _blobQueue.enqueue(std::nullopt);
    _retiredThread = std::move(_thread);
}
