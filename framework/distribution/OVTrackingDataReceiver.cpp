/*
 * Guards the weak owner link with a mutex, since one thread may replace it while another is
 * locking it.
 */
#include "framework/distribution/OVTrackingDataReceiver.h"

std::shared_ptr<OVTrackingDataDistributor> OVTrackingDataReceiver::owningDistributor() const {
    std::scoped_lock guard(_ownerMutex);
    return _owningDistributor.lock();
}

void OVTrackingDataReceiver::setOwningDistributor(const std::weak_ptr<OVTrackingDataDistributor>& distributor) {
    std::scoped_lock guard(_ownerMutex);
    _owningDistributor = distributor;
}
