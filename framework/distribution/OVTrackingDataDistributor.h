#pragma once
// The base of every output: the distribution center hands it one
// tracking-data dictionary per frame, and it passes the data on to its
// receivers, kept in a table by receiver id.
//
// Distributors are always held by shared_ptr (receivers keep a weak link to
// their owner).
//
// Locks, in the order they are taken:
// 1. lock(), the distributor's own lock: recursive, because the center holds
//    it around distributeTrackingDataDictionary() and stopDistributor(), and
//    those (and a subclass's start and stop, which call the base's) take it
//    again.
// 2. The receiver table's lock: a leaf, held only to change the table or to
//    take a counted copy of it, never around a call into a receiver. A
//    frame's walk over the receivers (forEachReceiver) runs on that copy with
//    no lock held, so one output writing to many slow clients never makes the
//    polling thread, the main thread (a client connecting) or another output
//    wait; the receiver count is an atomic read.
// 3. The delegate lock: a plain mutex, held around every delegate call (so
//    that clearing the delegate waits for a call in progress). A delegate
//    operation may read the receiver table but must not add or remove
//    receivers of this distributor, nor change its delegate.
//
// Delegate: any object; it implements an operation by inheriting its
// one-method interface below. setDelegate() records which ones, once.

#include "framework/OVError.h"
#include "framework/distribution/OVTrackingData.h"
#include "framework/distribution/OVTrackingDataReceiver.h"
#include "platform/Locks.h"

#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class OVTrackingDataDistributor;
using OVTrackingDataDistributorRef = std::shared_ptr<OVTrackingDataDistributor>;

// After a receiver has been added to the table.
struct OVTrackingDataDistributorReceiverDidConnectDelegate {
    virtual ~OVTrackingDataDistributorReceiverDidConnectDelegate() = default;
    virtual void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor* distributor,
                                                           const OVTrackingDataReceiverRef& receiver) = 0;
};
// After a receiver has been removed from the table in an orderly way.
struct OVTrackingDataDistributorReceiverDidDisconnectDelegate {
    virtual ~OVTrackingDataDistributorReceiverDidDisconnectDelegate() = default;
    virtual void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor* distributor,
                                                              const OVTrackingDataReceiverRef& receiver) = 0;
};
// After a receiver has been removed because its connection failed by itself.
struct OVTrackingDataDistributorReceiverDidDieDelegate {
    virtual ~OVTrackingDataDistributorReceiverDidDieDelegate() = default;
    virtual void trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor* distributor,
                                                       const OVTrackingDataReceiverRef& receiver) = 0;
};

class OVTrackingDataDistributor : public std::enable_shared_from_this<OVTrackingDataDistributor> {
public:
    OVTrackingDataDistributor() = default;
    virtual ~OVTrackingDataDistributor() = default;
    OVTrackingDataDistributor(const OVTrackingDataDistributor&) = delete;
    OVTrackingDataDistributor& operator=(const OVTrackingDataDistributor&) = delete;

    // Not owned; null clears it. The delegate must outlive its registration.
    template <typename Delegate>
    void setDelegate(Delegate* delegate);
    const void* delegate() const;

    // `object` is the output's start configuration (may be empty).
    virtual bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) = 0;
    virtual void stopDistributor() = 0;
    virtual bool canAskReceiversToQuit() const = 0;
    // Calls receiverShouldQuit() if this distributor owns `receiver`.
    virtual void askReceiverToQuit(const OVTrackingDataReceiverRef& receiver);
    // Center's thread, under lock(); must return quickly (queue and return).
    virtual void distributeTrackingDataDictionary(const OVTrackingDataRef& data) = 0;

    platform::RecursiveMutex& lock() { return _lock; }

    // Any thread, without a lock.
    std::size_t receiverCount() const { return _receiverCount.load(std::memory_order_acquire); }
    OVTrackingDataReceiverRef receiverWithID(const std::string& receiverID) const;
    std::vector<OVTrackingDataReceiverRef> receivers() const;

protected:
    // Sets the owner link, stores the receiver under its id (replacing any
    // receiver of that id), then tells the delegate.
    void addReceiver(const OVTrackingDataReceiverRef& receiver);
    // The same, but only when no receiver has that id yet, nor (when
    // `clashes` is given) is one for which clashes(receiver in the table)
    // answers true: the checks and the insertion are one step under the table
    // lock. False, telling nobody and leaving the owner link alone, otherwise.
    // `clashes` must not reach back into this distributor.
    using ReceiverClash = std::function<bool(const OVTrackingDataReceiver&)>;
    bool addReceiverIfAbsent(const OVTrackingDataReceiverRef& receiver, const ReceiverClash& clashes = {});
    // Removes the entry for `receiverID`, then tells the delegate that it
    // disconnected (or died). Answers false, telling nobody, when absent.
    bool removeReceiver(const std::string& receiverID, bool died = false);
    // Removes `receiver` only if it is the very receiver stored under its id
    // (the check and the removal are one step), runs `beforeTelling()`, then
    // tells the delegate. False, doing nothing else, otherwise.
    bool removeReceiverIfPresent(const OVTrackingDataReceiverRef& receiver, bool died,
                                 const std::function<void()>& beforeTelling);
    // Calls fn(receiver) for each receiver in the table as it was when the
    // walk began, with no lock held: fn may add or remove receivers, and a
    // receiver removed meanwhile by another thread may still get this one
    // call (receivers ignore data once their connection is closed). No
    // allocation unless the table changed since the last walk.
    template <typename Fn>
    void forEachReceiver(Fn&& fn) const;

private:
    struct DelegateOps {
        const void* identity = nullptr;
        OVTrackingDataDistributorReceiverDidConnectDelegate* didConnect = nullptr;
        OVTrackingDataDistributorReceiverDidDisconnectDelegate* didDisconnect = nullptr;
        OVTrackingDataDistributorReceiverDidDieDelegate* didDie = nullptr;
    };
    void setDelegateOps(const DelegateOps& ops);
    // Under the table lock: removes the entry for `receiverID` into `removed`
    // if there is one and (when `only` is given) it is `only`.
    bool takeReceiver(const std::string& receiverID, const OVTrackingDataReceiver* only,
                      OVTrackingDataReceiverRef& removed);
    using Snapshot = std::vector<OVTrackingDataReceiverRef>;
    // The table's receivers as one shared, immutable vector, rebuilt only
    // after a change (under the table lock).
    std::shared_ptr<const Snapshot> snapshot() const;
    // Under the table lock, after each change.
    void tableChangedLocked();
    void tellConnected(const OVTrackingDataReceiverRef& receiver);
    void tellRemoved(const OVTrackingDataReceiverRef& receiver, bool died);

    platform::RecursiveMutex _lock;
    mutable std::mutex _receiversLock;  // guards _receivers and _snapshot
    std::map<std::string, OVTrackingDataReceiverRef> _receivers;
    mutable std::shared_ptr<const Snapshot> _snapshot;   // null after a change
    std::atomic<std::size_t> _receiverCount{0};
    mutable std::mutex _delegateLock;  // guards _delegate; held around delegate calls
    DelegateOps _delegate;
};

template <typename Delegate>
void OVTrackingDataDistributor::setDelegate(Delegate* delegate) {
    DelegateOps ops;
    ops.identity = delegate;
    if constexpr (std::is_polymorphic_v<Delegate>) {
        ops.didConnect = dynamic_cast<OVTrackingDataDistributorReceiverDidConnectDelegate*>(delegate);
        ops.didDisconnect = dynamic_cast<OVTrackingDataDistributorReceiverDidDisconnectDelegate*>(delegate);
        ops.didDie = dynamic_cast<OVTrackingDataDistributorReceiverDidDieDelegate*>(delegate);
    }
    setDelegateOps(ops);
}

template <typename Fn>
void OVTrackingDataDistributor::forEachReceiver(Fn&& fn) const {
    const std::shared_ptr<const Snapshot> receivers = snapshot();
    for (const auto& receiver : *receivers) fn(receiver);
}
