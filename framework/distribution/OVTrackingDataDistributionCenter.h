#pragma once
// Takes the labelled blobs of each frame from the polling thread, moves them
// onto a thread of its own, sorts them into new, updated and ended touches and
// hands the resulting tracking-data dictionary, the same object, to every
// registered distributor. The polling thread only enqueues.
//
// Sorting on the caller's thread (setSortsOnCallersThread(true), what the
// bridge uses): distributeTrackingDataForActiveBlobs() sorts the frame and
// hands it to every distributor itself, saving a thread hand-over (a wake-up
// of the center's thread) per frame. The rules stay: the same dictionary
// object to every distributor, in the order of addition; frames in the order
// of the calls (the caller holds lock()); nothing reaches a distributor once
// invalidate() has begun. Distributors only queue the frame, so the caller
// still never waits for an output's work.
//
// Threads: distributeTrackingDataForActiveBlobs() from the polling thread
// (under lock(), the center's own lock); addDistributor(), stopAllDistributors()
// and invalidate() from the main thread; the center's thread does all sorting
// and fan-out.
//
// Locks, in the order they are taken: lock() (the center's own, held by the
// polling thread around distributeTrackingDataForActiveBlobs() and by the
// main thread around teardown), the distributor-set lock, then one
// distributor's own lock at a time. A distributor's lock is held around every
// call into it, so a frame and a stop never overlap for one distributor, and
// stopAllDistributors() waits until a frame being distributed has reached
// every distributor. `_threadLock` is a leaf lock (also taken under the
// distributor-set lock). All three of the center's
// locks are plain mutexes: nothing the center calls comes back into it
// (distributors and their delegates must not call the center).
//
// Lifetime: the thread runs from construction to invalidate(); it ends at its
// next dequeue, dropping what is still queued; nobody waits for it there. The
// destructor ends it the same way if needed and joins it.

#include "framework/blob/OVBlob.h"
#include "framework/distribution/OVThreadMessagingQueue.h"
#include "framework/distribution/OVTrackingData.h"
#include "framework/distribution/OVTrackingDataDistributor.h"
#include "framework/distribution/OVTrackingDataPool.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class OVTrackingDataDistributionCenter;
using OVTrackingDataDistributionCenterRef = std::shared_ptr<OVTrackingDataDistributionCenter>;

class OVTrackingDataDistributionCenter {
public:
    // Starts the center's thread at once.
    OVTrackingDataDistributionCenter();
    ~OVTrackingDataDistributionCenter();
    OVTrackingDataDistributionCenter(const OVTrackingDataDistributionCenter&) = delete;
    OVTrackingDataDistributionCenter& operator=(const OVTrackingDataDistributionCenter&) = delete;

    // Before frames flow (the main thread): where frames are sorted.
    void setSortsOnCallersThread(bool onCallersThread) { _sortsOnCallersThread = onCallersThread; }
    // Queues one frame and returns at once (or, sorting on the caller's
    // thread, hands it to every distributor first); either array may be empty.
    // `source`: the frame's TUIO source (OVTrackingData::source).
    void distributeTrackingDataForActiveBlobs(const OVBlobArray& activeBlobs, const OVBlobArray& inactiveBlobs,
                                              std::uint32_t source = 0);
    // Null is ignored; a registered distributor is not added again.
    void addDistributor(const OVTrackingDataDistributorRef& distributor);
    // Asks every distributor to stop; they stay registered.
    void stopAllDistributors();
    // Ends the center's thread (without waiting) and stops every distributor.
    void invalidate();

    // True until invalidate() (or the destructor) has ended the thread.
    bool isValid() const;
    std::mutex& lock() { return _lock; }
    std::vector<OVTrackingDataDistributorRef> distributors() const;

    // The frame's tracking data: active blobs split by isUpdate (in order)
    // into new and updated touches, the inactive blobs as the ended touches.
    static OVTrackingDataRef makeTrackingData(const OVBlobArray& activeBlobs, const OVBlobArray& inactiveBlobs);
    // The same into `data` (its arrays empty): what the center sends, made in
    // its frame pool so that the frames' storage is reused.
    static void fillTrackingData(OVTrackingData& data, const OVBlobArray& activeBlobs, const OVBlobArray& inactiveBlobs);

private:
    struct Frame {
        OVBlobArray activeBlobs;
        OVBlobArray inactiveBlobs;
        std::uint32_t source = 0;
    };
    // An empty message is the wake-up element of invalidate().
    using Message = std::optional<Frame>;

    void _distributionLoop();
    void distribute(const OVTrackingDataRef& data, bool unlessInvalidated = false);
    OVTrackingDataRef pooledTrackingData(const OVBlobArray& activeBlobs, const OVBlobArray& inactiveBlobs,
                                         std::uint32_t source);
    void endThread();

    std::mutex _lock;
    std::atomic<bool> _sortsOnCallersThread{false};
    mutable std::mutex _distributorsLock;  // guards _distributors
    std::vector<OVTrackingDataDistributorRef> _distributors;  // each at most once, in order of addition
    OVThreadMessagingQueue<Message> _blobQueue;
    mutable std::mutex _threadLock;  // guards _thread and _retiredThread
    std::unique_ptr<platform::Thread> _thread;
    // The thread after invalidate(): no longer the center's to use, still its
    // to join.
    std::unique_ptr<platform::Thread> _retiredThread;
    // Each frame's tracking data, made on the thread that sorts (the caller
    // under lock(), or the center's thread).
    OVTrackingDataPool _framePool;
};
