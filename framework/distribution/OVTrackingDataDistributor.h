#pragma once
// The base of every output: the distribution center hands it one
// tracking-data dictionary per frame, and it passes the data on to its
// receivers, kept in a table by receiver id.
//
// Distributors are always held by shared_ptr (receivers keep a weak link to
// their owner).
//
// Locks: lock() is the distributor's own lock; the center holds it around
// distributeTrackingDataDictionary() and stopDistributor(). The receiver table
// has its own lock, taken for every read or change of the table; it is taken
// after the distributor's own lock when both are held. Delegate operations
// are called after the table lock is released, under the delegate lock (so
// that clearing the delegate waits for a call in progress).
//
// Delegate: any object; it implements an operation by inheriting its
// one-method interface below. setDelegate() records which ones, once.

#include "framework/OVError.h"
#include "framework/distribution/OVTrackingData.h"
#include "framework/distribution/OVTrackingDataReceiver.h"
#include "platform/Locks.h"

#include <any>
#include <map>
#include <memory>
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

    std::size_t receiverCount() const;
    OVTrackingDataReceiverRef receiverWithID(const std::string& receiverID) const;
    std::vector<OVTrackingDataReceiverRef> receivers() const;

protected:
    // Sets the owner link, stores the receiver under its id (replacing any
    // receiver of that id), then tells the delegate.
    void addReceiver(const OVTrackingDataReceiverRef& receiver);
    // Removes the entry for `receiverID`, then tells the delegate that it
    // disconnected (or died). Answers false, telling nobody, when absent.
    bool removeReceiver(const std::string& receiverID, bool died = false);
    // Calls fn(receiver) for each receiver under the table lock. The walk is
    // over a snapshot, so fn may add or remove receivers.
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

    platform::RecursiveMutex _lock;
    mutable platform::RecursiveMutex _receiversLock;  // guards _receivers
    std::map<std::string, OVTrackingDataReceiverRef> _receivers;
    mutable platform::RecursiveMutex _delegateLock;  // guards _delegate; held around delegate calls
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
    std::scoped_lock guard(_receiversLock);
    std::vector<OVTrackingDataReceiverRef> snapshot;
    snapshot.reserve(_receivers.size());
    for (const auto& entry : _receivers) snapshot.push_back(entry.second);
    for (const auto& receiver : snapshot) fn(receiver);
}
