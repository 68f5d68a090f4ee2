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

// The store and the call happen under the delegate lock together: two threads
// that change the information at once cannot hand the delegate the older one
// last. Lock order: the delegate lock, then (not held around the call) the
// information's own lock.
void BVTouchInputSource::setSenderInfo(BVSenderInfoRef senderInfo) {
    std::scoped_lock delegateGuard(_delegateLock);
    {
        std::scoped_lock guard(_senderInfoLock);
        _senderInfoDict = senderInfo;
    }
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

void BVTouchInputSource::readDeviceTouches(BVDeviceTouchesList& devices) {
    devices.resize(1);
    BVDeviceTouches& only = devices.front();
    only.device = 1;
    readLabelizedTouches(only.touches);
    only.surface = touchSurface();
}

std::vector<BVSenderInfoRef> BVTouchInputSource::currentDevicesInfo() const {
    BVSenderInfoRef info = currentSenderInfo();
    if (!info) return {};
    return {std::move(info)};
}
