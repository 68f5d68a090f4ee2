#include "framework/distribution/OVTrackingDataDistributor.h"

void OVTrackingDataDistributor::setDelegateOps(const DelegateOps& ops) {
    std::scoped_lock guard(_delegateLock);
    _delegate = ops;
}

const void* OVTrackingDataDistributor::delegate() const {
    std::scoped_lock guard(_delegateLock);
    return _delegate.identity;
}

void OVTrackingDataDistributor::askReceiverToQuit(const OVTrackingDataReceiverRef& receiver) {
    if (!receiver || receiver->owningDistributor().get() != this) return;
    receiver->receiverShouldQuit();
}

std::size_t OVTrackingDataDistributor::receiverCount() const {
    std::scoped_lock guard(_receiversLock);
    return _receivers.size();
}

OVTrackingDataReceiverRef OVTrackingDataDistributor::receiverWithID(const std::string& receiverID) const {
    std::scoped_lock guard(_receiversLock);
    auto it = _receivers.find(receiverID);
    return it == _receivers.end() ? nullptr : it->second;
}

std::vector<OVTrackingDataReceiverRef> OVTrackingDataDistributor::receivers() const {
    std::vector<OVTrackingDataReceiverRef> result;
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) { result.push_back(receiver); });
    return result;
}

void OVTrackingDataDistributor::addReceiver(const OVTrackingDataReceiverRef& receiver) {
    if (!receiver) return;
    receiver->setOwningDistributor(weak_from_this());
    {
        std::scoped_lock guard(_receiversLock);
        _receivers[receiver->receiverID()] = receiver;
    }
    std::scoped_lock guard(_delegateLock);
    if (_delegate.didConnect != nullptr) _delegate.didConnect->trackingDataDistributorReceiverDidConnect(this, receiver);
}

bool OVTrackingDataDistributor::removeReceiver(const std::string& receiverID, bool died) {
    OVTrackingDataReceiverRef removed;  // keeps the receiver alive until the delegate has heard of it
    {
        std::scoped_lock guard(_receiversLock);
        auto it = _receivers.find(receiverID);
        if (it == _receivers.end()) return false;
        removed = std::move(it->second);
        _receivers.erase(it);
    }
    std::scoped_lock guard(_delegateLock);
    if (died) {
        if (_delegate.didDie != nullptr) _delegate.didDie->trackingDataDistributorReceiverDidDie(this, removed);
    } else if (_delegate.didDisconnect != nullptr) {
        _delegate.didDisconnect->trackingDataDistributorReceiverDidDisconnect(this, removed);
    }
    return true;
}
