#include "src/chain/BVTouchInputSource.h"

void BVTouchInputSource::setDelegateOps(const void* identity, BVTouchInputSourceSenderInfoDidChangeDelegate* didChange) {
    std::scoped_lock guard(_delegateLock);
    _delegate = identity;
    _senderInfoDidChange = didChange;
}

const void* BVTouchInputSource::delegate() const {
    std::scoped_lock guard(_delegateLock);
    return _delegate;
}

void BVTouchInputSource::setSenderInfo(BVSenderInfoRef senderInfo) {
    {
        std::scoped_lock guard(_senderInfoLock);
        _senderInfoDict = senderInfo;
    }
    std::scoped_lock guard(_delegateLock);
    if (_senderInfoDidChange != nullptr) _senderInfoDidChange->touchInputSourceSenderInfoDidChange(this, senderInfo);
}

BVSenderInfoRef BVTouchInputSource::senderInfo() const {
    std::scoped_lock guard(_senderInfoLock);
    return _senderInfoDict;
}

void BVTouchInputSource::setReportObserver(BVTouchReportObserver observer) {
    std::scoped_lock guard(_reportObserverLock);
    _reportObserver = std::move(observer);
}

void BVTouchInputSource::reportArrived() {
    std::scoped_lock guard(_reportObserverLock);
    if (_reportObserver) _reportObserver();
}
