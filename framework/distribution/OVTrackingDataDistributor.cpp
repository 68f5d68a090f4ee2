/*
 * Keeps an output's table of receivers and tells a delegate when one arrives or leaves. A change
 * is made under the table lock, where tableChangedLocked() also drops the cached vector and
 * refreshes the count; the lock is then released and the delegate told under its own lock. Readers
 * get a counted reference to one entry or share the cached vector, which the first reader after a
 * change rebuilds.
 */
#include "framework/distribution/OVTrackingDataDistributor.h"

void OVTrackingDataDistributor::setDelegateOps(const DelegateOps& ops) {
    std::scoped_lock guard(_delegateLock);
    _delegate = ops;
}

const void* OVTrackingDataDistributor::delegate() const {
    std::scoped_lock guard(_delegateLock);
    // This is the address passed to setDelegate(); with multiple inheritance the operation
    // pointers beside it may hold different addresses.
    return _delegate.identity;
}

void OVTrackingDataDistributor::askReceiverToQuit(const OVTrackingDataReceiverRef& receiver) {
    // A receiver whose owner is gone, or that was never added, yields null here and is ignored.
    if (!receiver || receiver->owningDistributor().get() != this) return;
    receiver->receiverShouldQuit();
}

std::shared_ptr<const OVTrackingDataDistributor::Snapshot> OVTrackingDataDistributor::snapshot() const {
    std::scoped_lock guard(_receiversLock);
    if (!_snapshot) {
        auto fresh = std::make_shared<Snapshot>();
        fresh->reserve(_receivers.size());
        for (const auto& entry : _receivers) fresh->push_back(entry.second);
        // A rebuild makes a new vector and leaves the old one to its holders. If a walk runs on
        // {a, b} while c is added, it finishes on {a, b}, and the next call builds {a, b, c}.
        _snapshot = std::move(fresh);
    }
    return _snapshot;
}

void OVTrackingDataDistributor::tableChangedLocked() {
    _snapshot.reset();
    // The release store pairs with the acquire load in receiverCount(), which takes no lock.
    _receiverCount.store(_receivers.size(), std::memory_order_release);
}

OVTrackingDataReceiverRef OVTrackingDataDistributor::receiverWithID(const std::string& receiverID) const {
    std::scoped_lock guard(_receiversLock);
    auto it = _receivers.find(receiverID);
    return it == _receivers.end() ? nullptr : it->second;
}

std::vector<OVTrackingDataReceiverRef> OVTrackingDataDistributor::receivers() const {
    return *snapshot();
}

void OVTrackingDataDistributor::addReceiver(const OVTrackingDataReceiverRef& receiver) {
    if (!receiver) return;
    receiver->setOwningDistributor(weak_from_this());
    {
        std::scoped_lock guard(_receiversLock);
        // A receiver already stored under this id is dropped without a delegate call.
        _receivers[receiver->receiverID()] = receiver;
        tableChangedLocked();
    }
    // Told after the table lock is released, because didConnect may look receivers up and that
    // mutex is not recursive.
    tellConnected(receiver);
}

bool OVTrackingDataDistributor::addReceiverIfAbsent(const OVTrackingDataReceiverRef& receiver,
                                                    const ReceiverClash& clashes) {
    if (!receiver) return false;
    {
        std::scoped_lock guard(_receiversLock);
        if (_receivers.contains(receiver->receiverID())) return false;
        if (clashes) {
            for (const auto& entry : _receivers) {
                if (clashes(*entry.second)) return false;
            }
        }
        // Set before the receiver is visible in the table, so that anyone who
        // finds it there finds its owner too.
        receiver->setOwningDistributor(weak_from_this());
        _receivers.emplace(receiver->receiverID(), receiver);
        tableChangedLocked();
    }
    tellConnected(receiver);
    return true;
}

bool OVTrackingDataDistributor::removeReceiver(const std::string& receiverID, bool died) {
    OVTrackingDataReceiverRef removed;  // keeps the receiver alive until the delegate has heard of it
    // Null means that whichever receiver holds the id is taken.
    if (!takeReceiver(receiverID, nullptr, removed)) return false;
    tellRemoved(removed, died);
    return true;
}

bool OVTrackingDataDistributor::removeReceiverIfPresent(const OVTrackingDataReceiverRef& receiver, bool died,
                                                        const std::function<void()>& beforeTelling) {
    if (!receiver) return false;
    OVTrackingDataReceiverRef removed;  // keeps the receiver alive until the delegate has heard of it
    // Comparing the pointer protects a successor: if A was replaced by B under the same id, a late
    // removal of A finds B, answers false and leaves B in place.
    if (!takeReceiver(receiver->receiverID(), receiver.get(), removed)) return false;
    // Reached only by the caller that took the entry out, so of two threads removing the same
    // receiver just one runs this. No lock of this class is held here.
    if (beforeTelling) beforeTelling();
    tellRemoved(removed, died);
    return true;
}

bool OVTrackingDataDistributor::takeReceiver(const std::string& receiverID, const OVTrackingDataReceiver* only,
                                             OVTrackingDataReceiverRef& removed) {
    std::scoped_lock guard(_receiversLock);
    auto it = _receivers.find(receiverID);
    if (it == _receivers.end() || (only != nullptr && it->second.get() != only)) return false;
    // Moved out before the erase, so the receiver cannot be destroyed while the table lock is
    // held.
    removed = std::move(it->second);
    _receivers.erase(it);
    tableChangedLocked();
    return true;
}

void OVTrackingDataDistributor::tellConnected(const OVTrackingDataReceiverRef& receiver) {
    std::scoped_lock guard(_delegateLock);
    if (_delegate.didConnect != nullptr) _delegate.didConnect->trackingDataDistributorReceiverDidConnect(this, receiver);
}

void OVTrackingDataDistributor::tellRemoved(const OVTrackingDataReceiverRef& receiver, bool died) {
    std::scoped_lock guard(_delegateLock);
    // A death is not reported as a disconnect when the delegate lacks didDie; it then passes
    // silently.
    if (died) {
        if (_delegate.didDie != nullptr) _delegate.didDie->trackingDataDistributorReceiverDidDie(this, receiver);
    } else if (_delegate.didDisconnect != nullptr) {
        _delegate.didDisconnect->trackingDataDistributorReceiverDidDisconnect(this, receiver);
    }
}
