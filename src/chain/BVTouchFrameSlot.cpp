#include "src/chain/BVTouchFrameSlot.h"

#include "framework/tuio/OVBlobTUIO.h"

namespace {

// Ten touches at most in practice: a look through the list beats a map.
const BVTouchPoint* findPoint(const BVTouchSnapshot& points, std::int32_t sessionID) {
    for (const BVTouchPoint& point : points)
        if (point.sessionID == sessionID) return &point;
    return nullptr;
}

const OVBlobRef* findBlob(const OVBlobArray& blobs, std::int32_t sessionID) {
    for (const OVBlobRef& blob : blobs)
        if (blob->label()->intLabel() == sessionID) return &blob;
    return nullptr;
}

} // namespace

void BVTouchFrameSlot::feed(const WriterRef& writer, const OVBlobArray& living, const OVBlobArray& moved) {
    std::scoped_lock writerGuard(writer->mutex);
    if (!isEnabled()) {
        // Coming back later starts from the next frame's moved touches; a
        // touch that is resting then appears once it moves again.
        writer->sent.clear();
        return;
    }
    // The living touches in their order: a moved one at its new position, a
    // resting one where it was last sent; ended touches drop out.
    writer->scratch.clear();
    for (const OVBlobRef& blob : living) {
        const std::int32_t sessionID = blob->label()->intLabel();
        if (const OVBlobRef* movedBlob = findBlob(moved, sessionID)) {
            const OVTUIOValues values = OVBlobTUIO::tuioValues(**movedBlob);
            writer->scratch.push_back(BVTouchPoint{values.sessionID, values.x, values.y});
        } else if (const BVTouchPoint* point = findPoint(writer->sent, sessionID)) {
            writer->scratch.push_back(*point);
        }
    }
    writer->sent.swap(writer->scratch);
    {
        std::scoped_lock guard(_mutex);
        if (_latest != writer) _latest = writer;
        ++_generation;
    }
    if (_wakeUp && !_wakePending.exchange(true, std::memory_order_acq_rel)) _wakeUp();
}

bool BVTouchFrameSlot::take(std::uint64_t* generation, BVTouchSnapshot* snapshot) {
    WriterRef latest;
    {
        std::scoped_lock guard(_mutex);
        if (_generation == *generation || !_latest) return false;
        *generation = _generation;
        latest = _latest;
    }
    // The writer may have recorded a newer frame since: that one is taken.
    std::scoped_lock writerGuard(latest->mutex);
    snapshot->assign(latest->sent.begin(), latest->sent.end());
    return true;
}

// Cleared under the lock that feed() counts a frame under: either that
// frame is seen here, or its feed() finds the wake-up armed.
bool BVTouchFrameSlot::armWakeUp(std::uint64_t generation) {
    std::scoped_lock guard(_mutex);
    _wakePending.store(false, std::memory_order_release);
    return _generation == generation;
}

OVTUIOTrackingDataDistributor::FrameObserver BVTouchFrameSlot::observerFor(const std::shared_ptr<BVTouchFrameSlot>& slot) {
    auto writer = std::make_shared<Writer>();
    std::weak_ptr<BVTouchFrameSlot> weak = slot;
    return [weak, writer](const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t) {
        if (auto strong = weak.lock()) strong->feed(writer, living, moved);
    };
}
