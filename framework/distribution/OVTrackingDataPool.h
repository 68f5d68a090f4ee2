#pragma once
// Frames whose storage is reused: the distribution center makes each frame's
// tracking data here, and once every holder of a frame has let it go (on
// whichever thread), the object goes back to the pool with its three arrays
// emptied but their storage kept, for a later frame to fill. The frames'
// control blocks come from a block pool. So a center that sends frames of a
// steady size makes no heap allocation for them.
//
// A frame handed out is never reused while anyone holds it: it returns only
// through its last shared reference.
//
// Threading: frame() from any thread (the center calls it on the thread that
// sorts); frames return from any thread. Both take the pool's mutex, a leaf
// lock held only to take or put back one object.

#include "framework/blob/OVBlockPool.h"
#include "framework/distribution/OVTrackingData.h"

#include <memory>
#include <mutex>
#include <vector>

class OVTrackingDataPool {
public:
    OVTrackingDataPool();
    ~OVTrackingDataPool();
    OVTrackingDataPool(const OVTrackingDataPool&) = delete;
    OVTrackingDataPool& operator=(const OVTrackingDataPool&) = delete;

    // A frame with its three arrays empty, to be filled before it is handed on.
    std::shared_ptr<OVTrackingData> frame();
    // Frame objects made so far (in use or waiting to be reused).
    std::size_t framesMade() const;

private:
    struct Shared;
    struct Recycle;
    std::shared_ptr<Shared> _shared;  // also held by every frame out of the pool
};
